// The start-up form on the simulated board: list, refusal without a board, the chip
// choice, activation and unloading.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

#include "boardlink/frmGPIO.h"
#include "shell/PanelHost.h"
#include "shell/frmStartup.h"
#include "support/FormWalk.h"
#include "support/SimFixture.h"
#include "ui/Lamp.h"

namespace corvane::test {
namespace {

// Refusals are counted by this exact wording, so a change to the dialog's text has to be made here
// too.
const QString kNotConnected = QStringLiteral("Evaluation Board is not connected, or another application is using it.");

// Keeps what the start-up form asked of the panel, with the addresses stored at the time.
class RecordingPanel : public PanelHost {
 public:
  explicit RecordingPanel(Program& p) : p_(p) {}
  // Copies both addresses at the moment of the call. Read after the choice they would look the
  // same whether they were stored before or after the panel was touched.
  void touchAddressBox(const QString& text) override {
    calls << QStringLiteral("touch ") + text;
    addrWriteAtTouch = p_.tx.I2cAddrWrite;
    addrReadAtTouch = p_.tx.I2cAddrRead;
  }
  void showPanel() override { calls << QStringLiteral("show"); }

  // Both kinds of call go into one list, so a comparison with {"touch 88", "show"} checks their
  // order and number as well as their presence.
  QStringList calls;
  // No I2C address is -1, so a touch that never came cannot pass for one made with an address
  // stored.
  int addrWriteAtTouch = -1;
  int addrReadAtTouch = -1;

 private:
  Program& p_;
};

// The form wired to a recording panel, with the end of the program counted instead of carried out.
// Construction does not load the form; a test calls load() when it is ready, and may set things on
// the form before that.
struct StartupRig {
  explicit StartupRig(bool plugged) : rig(plugged), panel(rig.program), form(rig.program, &panel) {
    // The callback holds this rig's address, so the rig must stay where it was built.
    form.setEndProgram([this] { ++endProgramCalls; });
  }
  // A driver handle other than 0 means the link is still up, so the form is closed while the
  // simulated USB library it uses still exists. After a test that has unloaded the form itself the
  // handle is 0 and the close is skipped.
  ~StartupRig() {
    if (rig.program.link.hDriver != 0) form.close();
    rig.settle();
  }
  // Settles after the load, so the attach wait is over and the form has reacted to the board, or
  // to its absence, before a test looks.
  void load() {
    form.Form_Load();
    rig.settle();
  }
  // Found by object name; renaming the control gives null here, which the callers do not check
  // for.
  QComboBox* list() { return form.findChild<QComboBox*>(QStringLiteral("cboTypeSelect")); }
  int lamp(const char* name) { return form.ui().lampColour(QString::fromLatin1(name)); }

  // Declared first because the panel and the form both refer to its program: members are built in
  // this order and destroyed in reverse.
  SimRig rig;
  RecordingPanel panel;
  frmStartup form;
  int endProgramCalls = 0;
};

TEST(StartupForm, CarriesItsControlsAndFillsTheListAtLoad) {
  StartupRig t(true);
  t.load();
  EXPECT_EQ(t.form.windowTitle(), QStringLiteral("Corvane ALS / Proximity Evaluation Software"));
  EXPECT_EQ(t.form.ui().text(QStringLiteral("Label1")), QStringLiteral("Select DCP Type"));
  EXPECT_EQ(t.form.ui().text(QStringLiteral("Label2")), QStringLiteral("USB Init              Attach  "));
  auto* about = t.form.findChild<QAction*>(QStringLiteral("mnuAbout"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QStringLiteral("&About\u2026"));
  for (const char* name : {"Shp_USB_Init", "ShpAttach", "Shp_USB_Info", "Shp_USB_Transfer"})
    ASSERT_NE(t.form.findChild<Lamp*>(QString::fromLatin1(name)), nullptr) << name;
  EXPECT_TRUE(t.form.ui().isVisible(QStringLiteral("Shp_USB_Init")));
  EXPECT_TRUE(t.form.ui().isVisible(QStringLiteral("ShpAttach")));
  // A hidden lamp still has a colour, and the tests below read that of Shp_USB_Info.
  EXPECT_FALSE(t.form.ui().isVisible(QStringLiteral("Shp_USB_Info")));
  EXPECT_FALSE(t.form.ui().isVisible(QStringLiteral("Shp_USB_Transfer")));

  QStringList items;
  for (int i = 0; i < t.list()->count(); ++i) items << t.list()->itemText(i);
  // Entry 0 is a heading and the chips are entries 1 to 4. The other tests choose chips by these
  // positions.
  EXPECT_EQ(items, (QStringList{"ALS Type Selections", "LXQ6540 Adr 88", "LXQ6542 Adr 88", "LXQ6547 Adr 88",
                                "LXQ6549 Adr 88"}));
  EXPECT_EQ(t.list()->currentIndex(), 0);
  EXPECT_EQ(t.rig.program.link.CurrentForm, &t.form.ui());
  EXPECT_EQ(t.rig.program.link.StartupForm, &t.form.ui());
  EXPECT_TRUE(t.rig.program.shell.DeviceType.isEmpty());
}

TEST(StartupForm, IndexZeroWithABoardOpensTheLinkForGoodButNoPanel) {
  StartupRig t(true);
  t.load();
  Program& p = t.rig.program;
  EXPECT_EQ(t.lamp("Shp_USB_Init"), 10);
  EXPECT_EQ(t.lamp("ShpAttach"), 10);
  // This lamp tells a link opened by the handler from a board that is merely attached: it is 0
  // when the board is plugged in after the load and nothing has been chosen since.
  EXPECT_EQ(t.lamp("Shp_USB_Info"), 10);
  // The load's own selection of index 0 has run the handler.
  EXPECT_TRUE(p.link.KeepLinkOpen);
  EXPECT_TRUE(p.link.UsbLinkReady);
  EXPECT_NE(p.GpioForm, nullptr);
  EXPECT_TRUE(t.panel.calls.isEmpty());
  EXPECT_TRUE(t.rig.dialogs.messages.isEmpty());
}

TEST(StartupForm, WithoutABoardEveryChipChoiceIsRefusedAndTheListGoesBackToZero) {
  StartupRig t(false);
  t.load();
  Program& p = t.rig.program;
  EXPECT_EQ(t.lamp("Shp_USB_Init"), 10);
  EXPECT_EQ(t.lamp("ShpAttach"), 12);
  EXPECT_EQ(t.lamp("Shp_USB_Info"), 12);
  for (int k = 1; k <= 4; ++k) {
    // Moves the list without running the handler; the signal on the next line does that. Both are
    // needed, or the return to entry 0 would prove nothing.
    t.list()->setCurrentIndex(k);
    emit t.list()->activated(k);  // as the list does for a choice
    // The count runs on through the loop: after the third choice it must be exactly 3. A second
    // dialog raised by the list's return to entry 0 would break it.
    EXPECT_EQ(t.rig.dialogs.count(kNotConnected), k) << k;
    EXPECT_EQ(t.list()->currentIndex(), 0) << k;
  }
  // Counts dialogs of every wording, so neither the load's own run of the handler nor a choice has
  // raised another message.
  EXPECT_EQ(t.rig.dialogs.messages.size(), 4);
  EXPECT_FALSE(p.link.KeepLinkOpen);
  EXPECT_EQ(p.GpioForm, nullptr);
  EXPECT_TRUE(p.shell.DeviceType.isEmpty());
  EXPECT_TRUE(t.panel.calls.isEmpty());
}

TEST(StartupForm, ChipChoiceStoresTypeAndAddressBeforeThePanelLoadsThenHandsOver) {
  const QStringList types = {"LXQ6540", "LXQ6542", "LXQ6547", "LXQ6549"};
  for (int k = 1; k <= 4; ++k) {
    StartupRig t(true);
    t.load();
    // A form never shown counts as hidden, so without this the last check of the loop would pass
    // even if the choice hid nothing.
    t.form.show();
    // Activation puts the list back to entry 0 and runs the handler, so events from showing the
    // form are let through before the choice is made.
    t.rig.settle();
    t.form.selectType(k);
    Program& p = t.rig.program;
    // The names start at 0 and the chips at list entry 1: choice 3 is types[2], LXQ6547.
    EXPECT_EQ(p.shell.DeviceType, types[k - 1]);
    EXPECT_EQ(t.panel.calls, (QStringList{"touch 88", "show"})) << k;
    EXPECT_EQ(t.panel.addrWriteAtTouch, 0x88);
    // The read address is the write address with its lowest bit set: 0x88 | 1 = 0x89.
    EXPECT_EQ(t.panel.addrReadAtTouch, 0x89);
    EXPECT_TRUE(p.link.KeepLinkOpen);
    EXPECT_NE(p.GpioForm, nullptr);
    EXPECT_TRUE(t.form.isHidden()) << k;
  }
}

TEST(StartupForm, BoardPluggedInAfterStartUpMakesALaterChoiceSucceed) {
  StartupRig t(false);
  t.load();
  t.rig.usb.plug();
  t.rig.settle();
  EXPECT_TRUE(t.rig.program.link.UsbAttached);
  EXPECT_EQ(t.lamp("ShpAttach"), 10);
  EXPECT_EQ(t.lamp("Shp_USB_Info"), 0);
  t.form.selectType(2);
  EXPECT_EQ(t.rig.program.shell.DeviceType, QStringLiteral("LXQ6542"));
  EXPECT_EQ(t.panel.calls, (QStringList{"touch 88", "show"}));
  // The load ran the handler for entry 0 with no board attached, and that too must stay silent;
  // only a chip choice is refused aloud.
  EXPECT_TRUE(t.rig.dialogs.messages.isEmpty());
}

TEST(StartupForm, ActivationSelectsIndexZeroAgainAndRunsTheHandler) {
  StartupRig t(true);
  t.load();
  Program& p = t.rig.program;
  test::FakeSurface other;
  // Another surface and a cleared flag are planted here so that the checks below can only pass if
  // the activation sets both again. It also has to replace the pointer because `other` is
  // destroyed before the rig.
  p.link.CurrentForm = &other;
  p.link.KeepLinkOpen = false;
  t.list()->setCurrentIndex(3);  // shown, not chosen: no handler
  QEvent activate(QEvent::WindowActivate);
  // Sent directly, so the result does not depend on a window manager making the form active.
  QApplication::sendEvent(&t.form, &activate);
  EXPECT_EQ(t.list()->currentIndex(), 0);
  EXPECT_EQ(p.link.CurrentForm, &t.form.ui());
  EXPECT_TRUE(p.link.KeepLinkOpen);
  EXPECT_TRUE(t.panel.calls.isEmpty());
}

// A screen reader chooses a chip by the toggle action of its item in the list, as a
// choice in the list does.
TEST(StartupForm, ListItemsToggleActionChoosesTheChip) {
  StartupRig t(true);
  t.load();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t.list());
  ASSERT_NE(list, nullptr);
  QAccessibleInterface* item = nullptr;
  // The items lie two levels down: the list's children include the view, and the view's children
  // are the cells. Both loops stop at the first cell with the wanted name.
  for (int i = 0; i < list->childCount() && !item; ++i)
    if (QAccessibleInterface* view = list->child(i))
      for (int k = 0; k < view->childCount() && !item; ++k)
        if (QAccessibleInterface* cell = view->child(k); cell && cell->text(QAccessible::Name) == "LXQ6547 Adr 88")
          item = cell;
  ASSERT_NE(item, nullptr) << "no list item named LXQ6547 Adr 88";
  ASSERT_NE(item->actionInterface(), nullptr);
  ASSERT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(t.rig.program.shell.DeviceType.toStdString(), "LXQ6547");
  EXPECT_TRUE(t.panel.calls.contains("show"));
}

TEST(StartupForm, UnloadingShutsTheLinkDownAndEndsTheProgramOnce) {
  StartupRig t(true);
  t.load();
  t.form.selectType(1);
  ASSERT_TRUE(t.form.isHidden());
  t.form.unloadAbout();
  t.form.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
  ASSERT_NE(t.form.aboutForm(), nullptr);
  // A QPointer turns null when its object is deleted, so the form's deletion can be checked below
  // without touching a dangling pointer.
  QPointer<frmAbout2> about = t.form.aboutForm();
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->isModal());

  // The panel's exit unloads the hidden start-up form.
  t.form.close();
  // An object given to deleteLater() lives until its DeferredDelete event is handled. No event
  // loop runs here, so those events are delivered by hand before the about form is looked for.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(t.rig.program.link.hDriver, 0u);
  EXPECT_FALSE(t.rig.usb.notificationThreadRunning());
  EXPECT_EQ(t.rig.usb.openDeviceInfos(), 0);
  EXPECT_EQ(t.rig.program.link.CurrentForm, &t.form.ui());
  EXPECT_TRUE(about.isNull());
  EXPECT_EQ(t.endProgramCalls, 1);
  t.form.close();
  // A second close must not end the program again, so the count stays at 1.
  EXPECT_EQ(t.endProgramCalls, 1);
}

// The no-board hint follows the simulated board's plug state once the attach wait is
// over: shown under the controls while none is attached, gone when one arrives.
TEST(StartupForm, NoBoardHintShowsAfterTheAttachWaitUntilABoardArrives) {
  StartupRig t(false);
  auto* hint = t.form.findChild<QLabel*>(QStringLiteral("lblNoBoardHint"));
  ASSERT_NE(hint, nullptr);
  // Taken before the load, while the hint is hidden: the form must grow beyond this size for the
  // hint and return to exactly it when a board arrives.
  const QSize bare = t.form.size();
  // The form is never shown here, so isVisible() would be false whatever the hint's state.
  // isVisibleTo() tells whether the hint would appear with the form.
  EXPECT_FALSE(hint->isVisibleTo(&t.form)) << "shown before the attach wait";

  t.load();
  ASSERT_FALSE(t.rig.program.link.UsbAttached);
  EXPECT_TRUE(hint->isVisibleTo(&t.form));
  EXPECT_TRUE(hint->text().contains(QStringLiteral("corvane-als --simulate")));
  EXPECT_TRUE(hint->text().contains(QStringLiteral("corvane-als --udev-rule")));
  EXPECT_FALSE(hint->text().contains(QLatin1Char('\n')));
  // Below the list and the lamps, inside the form, which grew for it.
  const QRect list = t.list()->geometry();
  EXPECT_GT(hint->geometry().top(), list.bottom());
  EXPECT_EQ(hint->geometry().left(), list.left());
  EXPECT_LT(hint->geometry().right(), t.form.width());
  // The menu bar takes its height from the form as well, so there must be room for it on top of
  // the hint's bottom edge.
  EXPECT_LT(hint->geometry().bottom() + t.form.menuBar()->sizeHint().height(), t.form.height());
  EXPECT_GT(t.form.height(), bare.height());

  t.rig.usb.plug();
  t.rig.settle();
  ASSERT_TRUE(t.rig.program.link.UsbAttached);
  EXPECT_FALSE(hint->isVisibleTo(&t.form));
  EXPECT_EQ(t.form.size(), bare);

  t.rig.usb.unplug();
  t.rig.settle();
  EXPECT_TRUE(hint->isVisibleTo(&t.form)) << "the board went away again";
}

// At a desktop font large enough that the hint's one line is wider than the screen, the
// hint is wrapped to the screen's width: the form stays on screen and shows all of it.
TEST(StartupForm, NoBoardHintAtALargeFontStaysOnTheScreen) {
  // Set before the rig is built, so that the form is made and measured at this font, and restored
  // only after the rig is gone.
  const DesktopFontAt large(22);
  StartupRig t(false);
  t.load();
  auto* hint = t.form.findChild<QLabel*>(QStringLiteral("lblNoBoardHint"));
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->isVisibleTo(&t.form));
  const int screenWidth = t.form.screen()->availableGeometry().width();
  // Guards the premise: on a screen wide enough for the single line, the checks below would pass
  // without any wrapping.
  ASSERT_GT(QFontMetrics(hint->font()).horizontalAdvance(hint->text()), screenWidth) << "the font is not large enough";
  EXPECT_LE(t.form.width(), screenWidth);
  EXPECT_TRUE(hint->wordWrap());
  // A label lower than its text needs at its actual width would cut off the last lines.
  EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
  EXPECT_LT(hint->geometry().right(), t.form.width());
  EXPECT_LT(hint->geometry().bottom() + t.form.menuBar()->sizeHint().height(), t.form.height());
}

// The window manager shows the whole title: room for its text, the window's icon and
// its three buttons.
TEST(StartupForm, IsWideEnoughForItsWholeTitle) {
  for (double points : {9.0, 14.0}) {
    SCOPED_TRACE(points);
    const DesktopFontAt font(points);
    StartupRig t(true);
    t.load();
    const QFontMetrics metrics(t.form.font());
    // The icon and the three buttons are allowed one text height each, hence four, so the
    // allowance grows with the font.
    EXPECT_GE(t.form.width(), metrics.horizontalAdvance(t.form.windowTitle()) + 4 * metrics.height());
  }
}

// On the simulated board the hint points to its window's "Plug in" instead.
TEST(StartupForm, NoBoardHintOnTheSimulatedBoardPointsToItsWindow) {
  StartupRig t(false);
  // The opener may do nothing: having one set is what changes the hint's wording.
  t.form.setSimBoardOpener([] {});
  t.load();
  auto* hint = t.form.findChild<QLabel*>(QStringLiteral("lblNoBoardHint"));
  ASSERT_TRUE(hint->isVisibleTo(&t.form));
  EXPECT_TRUE(hint->text().contains(QStringLiteral("\"Plug in\""))) << hint->text().toStdString();
  EXPECT_FALSE(hint->text().contains(QStringLiteral("--simulate")));
  EXPECT_LT(hint->geometry().right(), t.form.width());
}

TEST(StartupForm, NoBoardHintStaysHiddenWithABoard) {
  StartupRig t(true);
  t.load();
  ASSERT_TRUE(t.rig.program.link.UsbAttached);
  // Looked at after the load has settled, since before the attach wait is over the hint is hidden
  // with or without a board.
  EXPECT_FALSE(t.form.findChild<QLabel*>(QStringLiteral("lblNoBoardHint"))->isVisibleTo(&t.form));
}

}  // namespace
}  // namespace corvane::test
