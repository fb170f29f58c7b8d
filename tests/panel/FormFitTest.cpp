// Every caption of every form fits its control at the desktop font and at a font two
// points larger: the start-up form, the About box, the script form and the panel for each chip in both
// layouts, with the longest captions the interrupt frame shows (Scheme1 at 16 bits).
#include <gtest/gtest.h>

#include <QLabel>

#include "PanelFixture.h"
#include "script/form/frmScriptOps.h"
#include "shell/frmAbout2.h"
#include "shell/frmStartup.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"
#include "support/FormWalk.h"

namespace corvane::test {
namespace {

class FormFit : public ::testing::TestWithParam<double> {
 protected:
  LargerDesktopFont font_{GetParam()};
};

std::string joined(const QStringList& misfits) { return misfits.join(QLatin1Char('\n')).toStdString(); }

TEST_P(FormFit, StartupFormAndAboutBox) {
  SimRig rig;
  frmStartup startup(rig.program);
  startup.Form_Load();
  startup.show();
  EXPECT_EQ(joined(CaptionMisfits(&startup)), "");

  frmAbout2 about;
  about.show();
  EXPECT_EQ(joined(CaptionMisfits(&about)), "");
}

TEST_P(FormFit, ScriptForm) {
  PanelRig panel;
  frmScriptOps script(panel.p(), &panel.ui());
  script.Form_Load();
  script.show();
  EXPECT_EQ(joined(CaptionMisfits(&script)), "");
}

TEST_P(FormFit, SimulatedBoardWindowWithEveryFrameInside) {
  SimControlRig rig;
  frmSimBoard window(rig.control);
  window.show();
  EXPECT_EQ(joined(CaptionMisfits(&window)), "");
  QWidget* area = window.findChild<QWidget*>(QStringLiteral("SimBoardArea"));
  ASSERT_NE(area, nullptr);
  const QList<QGroupBox*> frames = area->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(frames.size(), 4);
  for (QWidget* frame : frames)
    EXPECT_TRUE(area->rect().contains(frame->geometry())) << frame->objectName().toStdString();
}

TEST_P(FormFit, PanelForEveryChipInBothLayouts) {
  for (const char* chip : {"LXQ6540", "LXQ6542", "LXQ6547", "LXQ6549"}) {
    PanelRig rig{QString::fromLatin1(chip)};
    rig.panel->show();
    for (const char* layout : {"compact", "full"}) {
      SCOPED_TRACE(std::string(chip) + " " + layout);
      EXPECT_EQ(joined(CaptionMisfits(rig.panel.get())), "");
      rig.panel->Label13_DblClick();
    }
    if (QString::fromLatin1(chip) == QLatin1String("LXQ6549")) continue;  // no IR scheme frame
    rig.click(QStringLiteral("OptITime_0"));
    rig.click(QStringLiteral("OptIRMode_1"));
    ASSERT_EQ(rig.text(QStringLiteral("lblIlimitsformat_0")), QStringLiteral("2s Complement"));
    SCOPED_TRACE(std::string(chip) + " Scheme1, 16 bits");
    EXPECT_EQ(joined(CaptionMisfits(rig.panel.get())), "");
  }
}

INSTANTIATE_TEST_SUITE_P(DesktopFont, FormFit, ::testing::Values(0.0, 2.0),
                         [](const auto& info) { return info.param == 0.0 ? "AsDesigned" : "TwoPointsLarger"; });

}  // namespace
}  // namespace corvane::test
