// The script form's controls as designed: one table of kinds, names, parents,
// captions, design texts, tooltips and geometry in twips.
#include <QAction>
#include <QMenuBar>
#include <QScrollArea>
#include <QTableView>

#include "script/form/ScriptGridView.h"
#include "script/form/frmScriptOps.h"
#include "ui/ButtonActions.h"
#include "ui/FormDesign.h"
#include "ui/Lamp.h"
#include "ui/ScreenFit.h"
#include "ui/SpokenNames.h"
#include "ui/TabOrder.h"

namespace corvane {

namespace {

using namespace form;
using Design = form::ControlDesign;

// Client area of the form in twips; the frames sit below the grid (their tops follow
// the form's height, see Form_Resize).
constexpr int kFormWidth = 11100;
constexpr int kFormHeight = 8100;
// 8100 - 2760 = 5340: a frame 2640 high then ends at 7980 and leaves 120 twips below it.
// Form_Resize repeats the 2760 when it moves the frames, so both change together.
constexpr int kFrameTop = kFormHeight - 2760;
// The smallest inside that shows both frames side by side and a few rows of the grid.
constexpr int kMinHeight = 4400;

const Design kDesign[] = {
    {Kind::Label, "lblTitle", -1, nullptr, "IC - Script Load / Execute", nullptr, 120, 60, 4500, 300, 0},
    {Kind::Label, "LblCommTest", -1, nullptr, "Fail", nullptr, 8160, 90, 1140, 255, Hidden},
    {Kind::Lamp, "Shp_USB_Info", -1, nullptr, nullptr, nullptr, 9420, 90, 240, 240, Hidden},
    {Kind::Lamp, "Shp_USB_Transfer", -1, nullptr, nullptr, nullptr, 9720, 90, 240, 240, Hidden},
    {Kind::Lamp, "ShpAttach", -1, nullptr, nullptr, nullptr, 10080, 90, 480, 240, 0},

    {Kind::Frame, "frmScriptExec", -1, nullptr, "Script Control", nullptr, 100, kFrameTop, 6600, 2640, Hidden},
    {Kind::Button, "cmdReload2", -1, "frmScriptExec", "Reload", nullptr, 120, 300, 1200, 360, Hidden},
    {Kind::Button, "cmdExecAll", -1, "frmScriptExec", "Run All Steps", nullptr, 1440, 300, 1500, 360, 0},
    {Kind::Button, "cmdRunContinuous", -1, "frmScriptExec", "Loop Cont", nullptr, 3060, 300, 1200, 360, 0},
    {Kind::Button, "cmdAbort", -1, "frmScriptExec", "Abort", nullptr, 4380, 300, 1200, 360, Hidden},
    {Kind::Check, "chkAOF", -1, "frmScriptExec", "Abort On fail", nullptr, 120, 810, 1800, 285, 0},
    {Kind::Label, "lblLoopCount", -1, "frmScriptExec", "Loop Count", nullptr, 2040, 840, 1000, 255, 0},
    {Kind::ReadOnlyText, "txtLoopCount", -1, "frmScriptExec", "0", nullptr, 3060, 810, 700, 285, 0},
    {Kind::ReadOnlyText, "txtRunning", -1, "frmScriptExec", "1", nullptr, 120, 1320, 700, 285, 0},
    {Kind::Label, "lblOf", -1, "frmScriptExec", "of", nullptr, 900, 1350, 300, 255, 0},
    {Kind::ReadOnlyText, "txtTotLines", -1, "frmScriptExec", "", nullptr, 1260, 1320, 700, 285, 0},
    {Kind::Label, "lblLastLoad", -1, "frmScriptExec", "Last Load", nullptr, 120, 1860, 900, 255, 0},
    {Kind::ReadOnlyText, "txtScriptLine1", -1, "frmScriptExec", "", nullptr, 1020, 1830, 1200, 285, 0},
    {Kind::Label, "lblReadOps", -1, "frmScriptExec", "Read Operations", nullptr, 2520, 1140, 2400, 255, 0},
    {Kind::Label, "lblCounters", -1, "frmScriptExec", "Total       Pass        Fail", nullptr, 2520, 1440, 2700, 255, 0},
    {Kind::ReadOnlyText, "txttotReads", -1, "frmScriptExec", "", nullptr, 2520, 1740, 700, 285, 0},
    {Kind::ReadOnlyText, "txtRdPass", -1, "frmScriptExec", "", nullptr, 3300, 1740, 700, 285, 0},
    {Kind::ReadOnlyText, "txtRdFails", -1, "frmScriptExec", "", nullptr, 4080, 1740, 700, 285, 0},

    {Kind::Frame, "frmDataRecord", -1, nullptr, "Save Table Data to CSV file", nullptr, 6840, kFrameTop, 4160, 2640, 0},
    {Kind::Text, "txtFilePath", -1, "frmDataRecord", "", "Contains Path + File name where measurement data will be written.",
     120, 300, 3900, 285, 0},
    {Kind::Button, "cmdBrowse", -1, "frmDataRecord", "Browse", "Use this to select file where measurement data will be written.",
     120, 720, 1000, 360, 0},
    {Kind::Check, "chkAppend", -1, "frmDataRecord", "Append",
     "If check, data is appended to end of Measurement file, if uncheck file is overwritten with present data only.", 1260,
     760, 1000, 285, 0},
    {Kind::Button, "cmdStartRec", -1, "frmDataRecord", "Write to Disk", "Click here to save measurement to disk file.", 2400,
     720, 1620, 360, 0},
    {Kind::Label, "Label18", -1, "frmDataRecord", "", nullptr, 120, 1260, 3900, 285, 0},
};

// What assistive technology reads out for the controls without a caption of their own;
// captioned controls are read out by their caption.
constexpr SpokenName kSpokenNames[] = {
    {"vbalGrid1", "Script table"},        {"Shp_USB_Info", "USB Info lamp"},  {"Shp_USB_Transfer", "USB Transfer lamp"},
    {"ShpAttach", "Attach lamp"},         {"txtLoopCount", "Loop Count"},     {"txtRunning", "Running line"},
    {"txtTotLines", "of lines"},          {"txtScriptLine1", "Last Load"},    {"txttotReads", "Read Operations Total"},
    {"txtRdPass", "Read Operations Pass"}, {"txtRdFails", "Read Operations Fail"}, {"txtFilePath", "File path"},
};

}  // namespace

void frmScriptOps::buildControls() {
  UseClicksForButtonActions();
  setObjectName(script::control::Form);
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("ScriptArea"));
  // The design's 10 pixels at the usual desktop font; a larger desktop font grows the form.
  const QFont small = DesignFont(area->font());
  area->setFont(small);
  scale_ = PanelScale(small);
  area->setMinimumSize(scale_.px(kFormWidth), scale_.px(kMinHeight));
  // The form scrolls where the screen is smaller than its least size (a large desktop
  // font on a small screen); otherwise the area takes the window's whole inside.
  setCentralWidget(ScrollingArea(this, area, QStringLiteral("ScriptScroll"), true));

  auto* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  auto* open = file->addAction(QStringLiteral("&Open Script File"));
  open->setObjectName(QStringLiteral("mnuScript_Read"));
  // Spelt out: a desktop may leave its standard keys empty.
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // "Write to Disk" of the CSV frame, from the keyboard.
  auto* save = file->addAction(QStringLiteral("&Write Table to CSV"));
  save->setObjectName(QStringLiteral("mnuWriteCsv"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  AddHelpMenu(menuBar(), {[this] {
                            if (help_.about) help_.about();
                          },
                          [this] {
                            if (help_.scriptFormat) help_.scriptFormat();
                          }});

  grid_ = new ScriptGridView(area);
  grid_->setObjectName(QStringLiteral("vbalGrid1"));
  grid_->setGeometry(scale_.px(100), scale_.px(420), scale_.px(kFormWidth - 400), scale_.px(kFormHeight - 3300));

  MakeControls(kDesign, area, scale_, Units::Twips);
  NameControls(area, kSpokenNames);
  DescribeLinkLamps(area);
  OrderTabsWithinFrames(area);
  resize(scale_.px(kFormWidth), scale_.px(kFormHeight) + menuBar()->sizeHint().height());
}

}  // namespace corvane
