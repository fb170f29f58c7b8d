// The two layouts and the per-chip rows: what each shows, where the moved controls go,
// and that the "USB COMM" double-click toggles between them.
#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <map>

#include "PanelFixture.h"

namespace corvane::test {
namespace {

// Loads the panel for several chip types and compares which controls show, where they sit and what
// they say in the compact and the full layout. A load starts in the compact layout and a
// double-click on Label13 switches to the other, so tests that go on to another row or chip either
// toggle back or reload. Some tests call the handler directly and others send the mouse event,
// which also covers the way from the label to the handler. Expected positions are written in twips
// and converted to pixels by the rig.
class PanelLayoutTest : public PanelFixture {
 protected:
  bool shown(const char* name) { return rig().visible(QString::fromLatin1(name)); }
  // Relative to the parent widget, so tops can be compared only between controls of the same
  // parent. An unknown name gives 0 instead of a crash, because the rig returns an empty
  // rectangle.
  int top(const char* name) { return rig().geometry(QString::fromLatin1(name)).y(); }
  int height(const char* name) { return rig().geometry(QString::fromLatin1(name)).height(); }
  // Rounds to the nearest pixel at 15 twips each: 2530 gives 2537 / 15 = 169.
  static int px(int twips) { return PanelRig::px(twips); }
  void doubleClickUsbComm() {
    QWidget* label = rig().widget(QStringLiteral("Label13"));
    const QPointF at(5, 5);
    // Sent straight to the label, with no press or release before it. The event needs the point
    // both in the label's coordinates and on the screen.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(label, &dbl);
  }
  // Visibility and geometry of every named control of the form.
  std::map<QString, std::pair<bool, QRect>> snapshot() {
    std::map<QString, std::pair<bool, QRect>> out;
    // isHidden() asks for the control's own state, so the result does not depend on whether the
    // window or a surrounding frame is showing. Controls without a name are left out, as they have
    // no key.
    for (QWidget* w : panel().findChildren<QWidget*>())
      if (!w->objectName().isEmpty()) out[w->objectName()] = {!w->isHidden(), w->geometry()};
    return out;
  }
};

// One control of one chip, with the visibility expected in each layout; false in both means that
// the chip does not offer it.
struct VisibilityCase {
  const char* chip;
  const char* control;
  bool compact, full;
};

// The rows are grouped by chip because the panel is reloaded only when the chip changes. In
// between, each row must hand the panel on in the compact layout.
TEST_F(PanelLayoutTest, EachLayoutShowsItsRowsPerChip) {
  const VisibilityCase cases[] = {
      {"LXQ6540", "Frame2", false, true},          {"LXQ6540", "Frame3", false, true},
      {"LXQ6540", "frmDataRecord", false, true},   {"LXQ6540", "Frame11", false, true},
      {"LXQ6540", "OptITime_2", false, true},      {"LXQ6540", "OptITime_0", true, true},
      {"LXQ6540", "OptMeasure_1", false, true},    {"LXQ6540", "OptMeasure_4", true, true},
      {"LXQ6540", "OptMeasure_7", true, true},     {"LXQ6540", "cmdRead_ADC", false, true},
      {"LXQ6540", "Frame10", false, false},        {"LXQ6540", "Frame12", false, false},
      {"LXQ6540", "frmProxControl", true, true},   {"LXQ6540", "FraScheme", true, true},
      {"LXQ6540", "fraINT", true, true},           {"LXQ6540", "Picture2", true, true},
      {"LXQ6542", "OptMeasure_5", true, true},     {"LXQ6542", "Frame2", false, true},
      {"LXQ6549", "frmProxControl", false, false}, {"LXQ6549", "FraScheme", false, false},
      {"LXQ6549", "Frame6", false, false},         {"LXQ6549", "Frame7", false, false},
      {"LXQ6549", "Frame11", false, false},        {"LXQ6549", "cmdProx_IR", false, false},
      {"LXQ6549", "OptMeasure_3", false, false},   {"LXQ6549", "OptMeasure_4", false, false},
      {"LXQ6549", "OptMeasure_7", false, false},   {"LXQ6549", "OptMeasure_5", true, true},
      {"LXQ6549", "OptMeasure_2", false, true},    {"LXQ6549", "Frame2", false, true},
      {"LXQ6547", "OptMeasure_5", false, false},   {"LXQ6547", "OptMeasure_1", false, false},
      {"LXQ6547", "OptMeasure_7", true, true},     {"LXQ6547", "OptMeasure_3", false, true},
      {"LXQ6547", "frmProxControl", true, true},
  };
  QString loaded;
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.control);
    if (loaded != QLatin1String(c.chip)) {
      reload(QString::fromLatin1(c.chip));
      loaded = QString::fromLatin1(c.chip);
    }
    // Stops the test if an earlier row left the full layout on, since compact and full would then
    // be swapped for the rows that follow.
    ASSERT_TRUE(p().panel.CompactView);
    EXPECT_EQ(shown(c.control), c.compact);
    panel().Label13_DblClick();
    EXPECT_FALSE(p().panel.CompactView);
    EXPECT_EQ(shown(c.control), c.full);
    // Back to compact for the next row.
    panel().Label13_DblClick();
  }
}

// The swatch gives up its large place for a small one when the full layout needs the room: 504 by
// 257 pixels become 105 by 129.
TEST_F(PanelLayoutTest, CommonRowsPlaceTheSwatchAndStackTheLeftFrames) {
  QWidget* swatch = rig().widget(QStringLiteral("Picture3"));
  EXPECT_EQ(swatch->geometry(), QRect(px(4200), px(5880), px(7560), px(3855)));
  EXPECT_EQ(height("frmMeasure"), px(1635));
  EXPECT_EQ(top("frmProxControl"), px(3180));
  // In the compact layout the interrupt frame sits directly below the proximity frame, so its top
  // is derived from that frame and not from a fixed number.
  EXPECT_EQ(top("fraINT"), top("frmProxControl") + height("frmProxControl"));

  doubleClickUsbComm();
  EXPECT_FALSE(p().panel.CompactView);
  EXPECT_EQ(swatch->geometry(), QRect(px(2530), px(7920), px(1575), px(1935)));
  EXPECT_EQ(height("frmMeasure"), px(3615));
  EXPECT_EQ(top("frmProxControl"), px(4200));
  EXPECT_EQ(top("fraINT"), px(5640));
}

// The proximity chip keeps these rows at the same height in both layouts, including those that
// only the full one shows, such as OptMeasure_3.
TEST_F(PanelLayoutTest, ProximityChipListsItsOperationsTopToBottom) {
  reload(QStringLiteral("LXQ6547"));
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout == 0 ? "compact" : "full");
    EXPECT_EQ(top("OptMeasure_7"), px(680));
    EXPECT_EQ(top("OptMeasure_6"), px(1000));
    EXPECT_EQ(top("OptMeasure_3"), px(1640));
    EXPECT_EQ(top("OptMeasure_2"), px(1960));
    // The first toggle leads to the full layout for the second round, the last one back to
    // compact.
    panel().Label13_DblClick();
  }
}

// With no proximity frame on this chip, the interrupt frame moves up to 2760 twips and stays there
// in both layouts. The timing frame and the height of the measurement frame still change with the
// toggle.
TEST_F(PanelLayoutTest, AlsIrChipMovesTheInterruptAndTimingFrames) {
  reload(QStringLiteral("LXQ6549"));
  EXPECT_EQ(top("fraINT"), px(2760));
  EXPECT_EQ(top("Frame3"), px(5240));
  EXPECT_EQ(height("frmMeasure"), px(1635));
  EXPECT_EQ(top("OptMeasure_6"), px(1000));
  panel().Label13_DblClick();
  EXPECT_EQ(top("fraINT"), px(2760));
  EXPECT_EQ(top("Frame3"), px(5640));
  EXPECT_EQ(height("frmMeasure"), px(2295));
  EXPECT_EQ(top("OptMeasure_2"), px(1960));
}

// Comparing all named controls finds one that a toggle moves or shows but does not put back,
// including shifts that would add up with each toggle.
TEST_F(PanelLayoutTest, DoubleToggleReturnsToTheLayoutAfterLoad) {
  for (const char* chip : {"LXQ6540", "LXQ6547", "LXQ6549"}) {
    SCOPED_TRACE(chip);
    reload(QString::fromLatin1(chip));
    const auto afterLoad = snapshot();
    doubleClickUsbComm();
    // Without this check a double-click that did nothing would pass the test.
    EXPECT_NE(snapshot(), afterLoad);
    doubleClickUsbComm();
    EXPECT_TRUE(p().panel.CompactView);
    EXPECT_EQ(snapshot(), afterLoad);
  }
}

struct DesignCase {
  const char* control;
  const char* text;  // nullptr: not checked
  const char* tip;   // nullptr: not checked
};

// Texts are compared character by character, so doubled and trailing spaces count. Controls are
// found by name, which also works for hidden ones such as Frame10. In a caption "&&" stands for
// one visible ampersand.
TEST_F(PanelLayoutTest, DesignCarriesTheCaptionsAndTooltips) {
  const DesignCase cases[] = {
      {"Command4", "Exit", "Click here when you wish to exit the program."},
      {"cmdReadAllRegs", "Read All", "Read All Registers : Note does not update User Selections"},
      {"Frame10", "Prox && IR Decimal", nullptr},
      {"fraINT", "Interrupt Persistance", nullptr},
      {"cmdSampleInterrupt", "Sample  Ext. Interrupt Pin", "Samples the external interrupt pin (7) ."},
      {"cmdRead_ADC", "Read ADC ", "Read AD Register  hex value."},
      {"OptITime_2", "8 ", nullptr},
      {"OptGain_3", "64000", "Set the AD Sensitivity Gain  / Level."},
      {"OptMFreq_3", "327.7", nullptr},
      {"optINTP_3", "16", "Sets the Clock Cycle Integration Time"},
      {"txtScale", nullptr,
       "Enter a number here followed by the \"Enter\" key to set the Max range toa specific number."},
      {"txtScale2", "4095", nullptr},
      {"txtProx_IR_2", "00", nullptr},
      {"txtPLoopDelay", "50", "Delay in Milliseconds between measurement sequence execution"},
      {"txtRegHex_7", "FF", nullptr},
      {"Label5_1", "Opr       Con      ADLSB  ADMSB   ILLSB   ILMSB   IHLSB    IHMSB     RSVD", nullptr},
      {"Label2_2", "Every 25 Rdgs:    Dec      Hex", nullptr},
      {"lblLoop_Count", "0", nullptr},
      {"cmdStartRec_0", "Write to Disk", "Click here to save measurement to disk file."},
      {"Picture1", nullptr, "Real Time Graph Display of Light Level."},
  };
  for (const DesignCase& c : cases) {
    SCOPED_TRACE(c.control);
    QWidget* w = rig().widget(QString::fromLatin1(c.control));
    // A missing control ends the test here, before its tooltip is read through a null pointer.
    ASSERT_NE(w, nullptr);
    if (c.text) {
      EXPECT_EQ(ui().text(QString::fromLatin1(c.control)), QString::fromLatin1(c.text));
    }
    if (c.tip) {
      EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.tip));
    }
  }
  EXPECT_EQ(panel().findChild<QAction*>(QStringLiteral("mnuScript"))->text(), QStringLiteral("&Script"));
  EXPECT_EQ(rig().geometry(QStringLiteral("Picture2")).size(), QSize(504, 360));
  // These coordinates count from the corner of Picture2, so they hold only together with the
  // parent check below.
  EXPECT_EQ(rig().geometry(QStringLiteral("Picture1")), QRect(52, 20, 404, 304));
  EXPECT_EQ(rig().widget(QStringLiteral("Picture1"))->parentWidget(), rig().widget(QStringLiteral("Picture2")));
}

// Choosing a frequency must clear the old one without touching the groups in other frames. The
// clicks go through the buttons themselves, so the register writes also prove that the handler is
// connected.
TEST_F(PanelLayoutTest, OptionGroupsAreExclusiveWithinTheirFrameAndClicksReachTheirHandlers) {
  rig().rig.board.clearCommandLog();
  rig().click(QStringLiteral("OptMFreq_0"));
  EXPECT_TRUE(ui().isChecked(QStringLiteral("OptMFreq_0")));
  EXPECT_FALSE(ui().isChecked(QStringLiteral("OptMFreq_3")));
  EXPECT_TRUE(ui().isChecked(QStringLiteral("OptPSrc_3")));
  EXPECT_TRUE(ui().isChecked(QStringLiteral("OptMeasure_0")));
  // Register 1 goes out before register 0, and nothing else may be written.
  EXPECT_EQ(rig().writes(), (std::vector<std::pair<int, int>>{{1, 0x04}, {0, 0x00}}));

  // "Test Comm" stands alone and is cleared again by its handler.
  rig().click(QStringLiteral("OptMode_2"));
  // A click alone would leave the button checked, so finding it cleared shows that the handler
  // ran.
  EXPECT_FALSE(ui().isChecked(QStringLiteral("OptMode_2")));
  EXPECT_EQ(rig().text(QStringLiteral("LblCommTest")), QStringLiteral("Good"));
}

}  // namespace
}  // namespace corvane::test
