// The start-up form completed in the wait after the USB library's start, as the program
// builds it: the same form as one completed as it is built, its menus and sizes made
// between the library's start and the link's open, and the wait as long as ever.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

#include "boardlink/UsbTrace.h"
#include "shell/frmStartup.h"
#include "support/FormWalk.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

using Completion = frmStartup::Completion;

// What a user can tell of the form: its size, every named control's place, visibility
// and text, the menu bar's items and their menus' items in order, and its pixels.
struct Look {
  QSize size;
  QStringList controls;
  QStringList menus;
  QImage picture;
};

QStringList menuItems(const QList<QAction*>& actions, const QString& indent) {
  QStringList out;
  for (const QAction* a : actions) {
    out << indent + a->objectName() + QLatin1Char(' ') + a->text() + QLatin1Char(' ') + a->shortcut().toString();
    if (a->menu()) out << menuItems(a->menu()->actions(), indent + QLatin1String("  "));
  }
  return out;
}

Look LookOf(frmStartup& form) {
  // Laid out as on screen, the menu bar above the controls, without showing it (a shown
  // window may be the active one, drawn in other colours).
  form.ensurePolished();
  form.layout()->activate();
  Look look;
  look.size = form.size();
  for (const QWidget* w : form.findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    const QRect g = w->geometry();
    const auto* label = qobject_cast<const QLabel*>(w);
    look.controls << QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8")
                         .arg(w->objectName())
                         .arg(g.x())
                         .arg(g.y())
                         .arg(g.width())
                         .arg(g.height())
                         .arg(w->isVisibleTo(&form) ? QStringLiteral("shown") : QStringLiteral("hidden"))
                         .arg(label ? label->text() : QString())
                         .arg(label ? static_cast<int>(label->textInteractionFlags()) : 0);
  }
  look.menus = menuItems(form.menuBar()->actions(), QString());
  look.picture = form.grab().toImage();
  return look;
}

void ExpectSameLook(const Look& completedInWait, const Look& completedAsBuilt) {
  EXPECT_EQ(completedInWait.size, completedAsBuilt.size);
  EXPECT_EQ(completedInWait.controls.join(QLatin1Char('\n')).toStdString(),
            completedAsBuilt.controls.join(QLatin1Char('\n')).toStdString());
  EXPECT_EQ(completedInWait.menus.join(QLatin1Char('\n')).toStdString(),
            completedAsBuilt.menus.join(QLatin1Char('\n')).toStdString());
  EXPECT_TRUE(completedInWait.picture == completedAsBuilt.picture) << "the forms' pixels differ";
}

struct Case {
  const char* name;
  bool plugged;        // a board at start: the no-board hint stays hidden
  bool simulated;      // the "Simulated Board…" item, and the hint that points to its window
  double largerFont;   // desktop font this many points above the usual
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CompletedInTheWait : public ::testing::TestWithParam<Case> {};

// The form as the program builds it, loaded, against one completed as it is built.
TEST_P(CompletedInTheWait, LooksAsTheFormCompletedAsItIsBuilt) {
  const Case c = GetParam();
  LargerDesktopFont font(c.largerFont);
  const auto loaded = [&c](SimRig& rig, Completion completion) {
    auto form = std::make_unique<frmStartup>(rig.program, nullptr, nullptr, completion);
    if (c.simulated) form->setSimBoardOpener([] {});
    form->Form_Load();
    rig.settle();
    return form;
  };
  SimRig asBuiltRig(c.plugged), inWaitRig(c.plugged);
  const auto asBuilt = loaded(asBuiltRig, Completion::AtConstruction);
  const auto inWait = loaded(inWaitRig, Completion::InUsbWait);
  ASSERT_EQ(inWaitRig.program.link.UsbAttached, c.plugged);
  EXPECT_TRUE(inWait->isComplete());
  // The hint's text can be selected to be copied.
  EXPECT_EQ(inWait->findChild<QLabel*>(QStringLiteral("lblNoBoardHint"))->textInteractionFlags(),
            Qt::TextSelectableByMouse);
  ExpectSameLook(LookOf(*inWait), LookOf(*asBuilt));

  // A board that comes or goes later moves the hint and the size alike on both.
  for (SimRig* rig : {&asBuiltRig, &inWaitRig}) {
    if (c.plugged) rig->usb.unplug();
    else rig->usb.plug();
    rig->settle();
  }
  ASSERT_EQ(inWaitRig.program.link.UsbAttached, !c.plugged);
  ExpectSameLook(LookOf(*inWait), LookOf(*asBuilt));
  for (SimRig* rig : {&asBuiltRig, &inWaitRig}) {
    if (c.plugged) rig->usb.plug();
    else rig->usb.unplug();
    rig->settle();
  }
  ExpectSameLook(LookOf(*inWait), LookOf(*asBuilt));
}

INSTANTIATE_TEST_SUITE_P(StartupForm, CompletedInTheWait,
                         ::testing::Values(Case{"Plugged", true, false, 0.0}, Case{"Unplugged", false, false, 0.0},
                                           Case{"SimulatedPlugged", true, true, 0.0},
                                           Case{"SimulatedUnplugged", false, true, 0.0},
                                           Case{"UnpluggedLargerFont", false, false, 2.0},
                                           Case{"SimulatedUnpluggedLargerFont", false, true, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shown without a load (the form's own guard), it is complete as it appears.
TEST(StartupCompletion, ShowingAFormNotLoadedCompletesItFirst) {
  SimRig asBuiltRig, inWaitRig;
  frmStartup asBuilt(asBuiltRig.program);
  frmStartup inWait(inWaitRig.program, nullptr, nullptr, Completion::InUsbWait);
  EXPECT_TRUE(asBuilt.isComplete());
  EXPECT_FALSE(inWait.isComplete());
  inWait.show();
  EXPECT_TRUE(inWait.isComplete());
  inWait.hide();
  ExpectSameLook(LookOf(inWait), LookOf(asBuilt));
}

// Every reading moves the time on by `stepUs`, as if what came between took that long;
// sleeps are kept and move it on by their length.
class SteppingClock : public Clock {
 public:
  explicit SteppingClock(std::int64_t stepUs) : stepUs_(stepUs) {}
  std::int64_t nowUs() const override { return nowUs_ += stepUs_; }
  std::int64_t nowMs() const override { return nowUs() / 1000; }
  void sleepMs(std::int64_t ms) override {
    sleeps.push_back(ms);
    if (ms > 0) nowUs_ += ms * 1000;
  }
  std::int64_t readWithoutStep() const { return nowUs_; }
  std::vector<std::int64_t> sleeps;

 private:
  const std::int64_t stepUs_;
  mutable std::int64_t nowUs_ = 0;
};

// The library as the form's load reaches it: whether the form was complete and what the
// clock read at the library's start and at the first call of the link's open.
class WatchedLibrary : public TracingUsbLibrary {
 public:
  WatchedLibrary(UsbLibrary& inner, QIODevice& sink, SteppingClock& clock)
      : TracingUsbLibrary(inner, sink, clock), clock_(clock) {}
  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override {
    completeAtInit = form && form->isComplete();
    const std::uint32_t status = TracingUsbLibrary::Init(driver, match, events);
    initEndUs = clock_.readWithoutStep();
    return status;
  }
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override {
    if (openUs < 0) {
      openUs = clock_.readWithoutStep();
      completeAtOpen = form && form->isComplete();
      sleepsBeforeOpen = clock_.sleeps;
    }
    return TracingUsbLibrary::GetDeviceInfo(device, deviceInfo);
  }

  const frmStartup* form = nullptr;
  bool completeAtInit = true, completeAtOpen = false;
  std::int64_t initEndUs = -1, openUs = -1;
  std::vector<std::int64_t> sleepsBeforeOpen;

 private:
  SteppingClock& clock_;
};

class TheWait : public ::testing::TestWithParam<std::int64_t> {};

// However long completing the form takes on the program's clock, the link is opened no
// sooner than 20 ms after the library's start; the form's completion is part of the
// wait, never added to it.
TEST_P(TheWait, LastsTwentyMillisecondsWithTheFormCompletedInIt) {
  const std::int64_t stepUs = GetParam();
  SimRig rig;
  SteppingClock clock(stepUs);
  QBuffer trace;
  trace.open(QIODevice::WriteOnly);
  WatchedLibrary usb(rig.usb, trace, clock);
  rig.program.env.clock = &clock;
  rig.program.env.usb = &usb;
  frmStartup form(rig.program, nullptr, nullptr, Completion::InUsbWait);
  usb.form = &form;

  form.Form_Load();
  rig.settle();
  ASSERT_TRUE(rig.program.link.UsbAttached);
  ASSERT_GE(usb.openUs, 0) << "the link was not opened";
  EXPECT_FALSE(usb.completeAtInit) << "completed before the library's start";
  EXPECT_TRUE(usb.completeAtOpen) << "not complete when the link is opened";
  EXPECT_GE(usb.openUs - usb.initEndUs, 20000);
  std::int64_t slept = 0;
  for (const std::int64_t ms : usb.sleepsBeforeOpen) slept += ms;
  if (stepUs == 0) {
    EXPECT_EQ(slept, 20) << "time stood still: the wait is all sleep, and nothing more";
  } else if (stepUs < 20000) {
    EXPECT_GT(slept, 0);
    EXPECT_LE(slept, 20 - stepUs / 1000) << "the time the wait went on is slept again";
  } else {
    EXPECT_EQ(slept, 0) << "the wait was over before the form was complete";
  }
}

INSTANTIATE_TEST_SUITE_P(StartupForm, TheWait, ::testing::Values(0, 4000, 30000),
                         [](const auto& info) { return "ReadingsOf" + std::to_string(info.param) + "us"; });

}  // namespace
}  // namespace corvane::test
