// The "Simulated Board" window as designed: one table of kinds, names, parents,
// captions, tooltips, geometry in pixels and the ranges of the sliders and number boxes.
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "chip/RegisterMap.h"
#include "simwindow/SimBoardMenu.h"
#include "simwindow/frmSimBoard.h"
#include "ui/ButtonActions.h"
#include "ui/CaptionFit.h"
#include "ui/FormDesign.h"
#include "ui/ScreenFit.h"
#include "ui/HelpMenu.h"
#include "ui/Lamp.h"
#include "ui/PanelScale.h"
#include "ui/SpokenNames.h"
#include "ui/TabOrder.h"

namespace corvane {

namespace {

using namespace form;
using Design = form::ControlDesign;
using Range = form::NumberRange;

constexpr Range kLevelSlider{0, 1000, 0, 1, nullptr, 0};

constexpr const char* kRegTip = "The register's value as the chip holds it now, in hexadecimal.";
constexpr const char* kFieldsTip = "The register's fields and their values.";

// A register row's name ("R0 Opr") is the chip's register header, given as the window is built.
#define REGISTER_ROW(i)                                                                               \
  {Kind::Label, "lblRegName", i, "fraChip", nullptr, nullptr, 10, 22 + (i) * 26, 72, 22, Wraps},       \
      {Kind::Label, "lblRegHex", i, "fraChip", "00", kRegTip, 84, 22 + (i) * 26, 26, 22, Wraps},       \
      {Kind::Label, "lblRegFields", i, "fraChip", "", kFieldsTip, 114, 22 + (i) * 26, 486, 22, Wraps}

// Three columns side by side, so the window fits under the panel: scene, board and
// faults, the chip.
const Design kDesign[] = {
    {Kind::Frame, "fraScene", -1, nullptr, "Scene", nullptr, 8, 6, 330, 318},
    {Kind::Label, "lblLux", -1, "fraScene", "Ambient light (lux)", nullptr, 10, 22, 240, 20, Wraps},
    {Kind::Slider, "sldLux", -1, "fraScene", nullptr,
     "Ambient light on the sensor, from darkness to 100000 lux (logarithmic).", 10, 44, 200, 24,
     0, {0, sim::kLuxSliderTop, 0, 1, nullptr, 0}},
    {Kind::Number, "txtLux", -1, "fraScene", nullptr, "Ambient light on the sensor in lux.", 220, 44, 100, 24,
     0, {0, 1000000, 1, 10, nullptr, 0}},
    {Kind::Label, "lblIr", -1, "fraScene", "Infrared level (fraction of full scale)", nullptr, 10, 90, 300, 20,
     Wraps},
    {Kind::Slider, "sldIr", -1, "fraScene", nullptr, "Ambient infrared on the sensor, 0 to the infrared full scale.",
     10, 112, 200, 24, 0, kLevelSlider},
    {Kind::Number, "txtIr", -1, "fraScene", nullptr, "Ambient infrared as a fraction of the infrared full scale.",
     220, 112, 100, 24, 0, {0, 1, 3, 0.01, nullptr, 0}},
    {Kind::Label, "lblProx", -1, "fraScene", "Proximity target (reflection)", nullptr, 10, 158, 300, 20, Wraps},
    {Kind::Slider, "sldProx", -1, "fraScene", nullptr,
     "Reflection of the proximity target, from nothing in front to a mirror close by.", 10, 180, 200, 24,
     0, kLevelSlider},
    {Kind::Number, "txtProx", -1, "fraScene", nullptr, "Reflection of the proximity target, 0 to 1.", 220, 180, 100,
     24, 0, {0, 1, 3, 0.01, nullptr, 0}},
    {Kind::Check, "chkNoise", -1, "fraScene", "Noise (SD) %", "Adds Gaussian noise to every level.", 10, 236, 120, 24},
    {Kind::Number, "txtNoise", -1, "fraScene", nullptr,
     "Standard deviation of the noise, in percent of each level.", 134, 236, 80, 24, 0, {0, 100, 1, 0.5, nullptr, 3}},
    {Kind::Check, "chkVary", -1, "fraScene", "Slow variation", "Lets every level drift slowly up and down.", 10,
     274, 200, 24},

    {Kind::Frame, "fraBoard", -1, nullptr, "Board", nullptr, 346, 6, 280, 64},
    {Kind::Button, "cmdPlug", -1, "fraBoard", "Unplug", "Pulls the board out of the USB port, or plugs it back in.",
     10, 24, 100, 30},
    {Kind::Circle, "shpPlugged", -1, "fraBoard", nullptr, nullptr, 124, 31, 16, 16},
    {Kind::Label, "lblPlugged", -1, "fraBoard", "Plugged in", nullptr, 148, 28, 124, 22, Wraps},

    {Kind::Frame, "fraFaults", -1, nullptr, "Faults", nullptr, 346, 78, 280, 246},
    {Kind::Check, "chkNoAnswer", -1, "fraFaults", "Chip does not answer (status 0)",
     "The chip gives no acknowledge: every sensor reply carries status 0.", 10, 26, 260, 24},
    {Kind::Check, "chkWithhold", -1, "fraFaults", "Replies withheld (time-out)",
     "The board sends no reply: every read transfer ends with a time-out.", 10, 66, 260, 24},
    {Kind::Check, "chkSlow", -1, "fraFaults", "Slow transfers", "Every transfer takes this long.", 10, 106, 150, 24},
    {Kind::Number, "txtLatency", -1, "fraFaults", nullptr, "Time every transfer takes, in milliseconds.", 166, 106,
     100, 24, 0, {0, 60000, 0, 50, " ms", 200}},
    {Kind::Check, "chkShort", -1, "fraFaults", "Short replies", "Replies arrive cut to the bytes given here.", 10,
     146, 150, 24},
    {Kind::Number, "txtShort", -1, "fraFaults", nullptr, "Bytes a short reply keeps.", 166, 146, 100, 24,
     0, {0, 24, 0, 1, " B", 1}},

    {Kind::Frame, "fraChip", -1, nullptr, "Chip", nullptr, 634, 6, 610, 318},
    REGISTER_ROW(0),
    REGISTER_ROW(1),
    REGISTER_ROW(2),
    REGISTER_ROW(3),
    REGISTER_ROW(4),
    REGISTER_ROW(5),
    REGISTER_ROW(6),
    REGISTER_ROW(7),
    REGISTER_ROW(8),
    {Kind::Label, "lblIntLine", -1, "fraChip", "Interrupt line (port B bit 7)", nullptr, 10, 262, 200, 22, Wraps},
    {Kind::Circle, "shpIntLine", -1, "fraChip", nullptr, "Light red while the chip pulls its interrupt line low.", 214,
     265, 16, 16},
    {Kind::Label, "lblIntLevel", -1, "fraChip", "high", nullptr, 238, 262, 300, 22, Wraps},
    {Kind::Label, "lblConv", -1, "fraChip", "Conversion in progress", nullptr, 10, 288, 200, 22, Wraps},
    {Kind::Circle, "shpConv", -1, "fraChip", nullptr, "Light green while a conversion is running.", 214, 291, 16, 16},
    {Kind::Label, "lblConvState", -1, "fraChip", "no", nullptr, 238, 288, 300, 22, Wraps},
};

#undef REGISTER_ROW

// What assistive technology reads out for the controls without a caption of their own
// (sliders, number boxes, lamps), in the window's own words; frames, buttons and check
// boxes are read out by their caption, labels by the text they show at the time.
constexpr SpokenName kSpokenNames[] = {
    {"sldLux", "Ambient light slider"},       {"txtLux", "Ambient light lux"},
    {"sldIr", "Infrared level slider"},       {"txtIr", "Infrared level fraction"},
    {"sldProx", "Proximity target slider"},   {"txtProx", "Proximity target reflection"},
    {"txtNoise", "Noise amount"},             {"shpPlugged", "Plugged lamp"},
    {"txtLatency", "Slow transfers time"},    {"txtShort", "Short replies bytes"},
    {"shpIntLine", "Interrupt line lamp"},    {"shpConv", "Conversion lamp"},
};

constexpr int kWindowWidth = 1252;
constexpr int kWindowHeight = 330;
// The design's font: 11 pixels at the usual desktop font of 9 points.
constexpr double kDesignPoints = 8.25;

}  // namespace

const QString SimBoardTexts::Unplug = QStringLiteral("Unplug");
const QString SimBoardTexts::PlugIn = QStringLiteral("Plug in");
const QString SimBoardTexts::Plugged = QStringLiteral("Plugged in");
const QString SimBoardTexts::Unplugged = QStringLiteral("Unplugged");
const QString SimBoardTexts::LineHigh = QStringLiteral("high");
const QString SimBoardTexts::LineLow = QStringLiteral("low (interrupt active)");
const QString SimBoardTexts::Converting = QStringLiteral("yes");
const QString SimBoardTexts::Idle = QStringLiteral("no");

void frmSimBoard::buildControls() {
  UseClicksForButtonActions();
  setWindowTitle(QStringLiteral("Simulated Board"));
  // A larger desktop font grows the window with its captions, as it grows the panel.
  const QFont small = DesignFont(font(), kDesignPoints);
  setFont(small);
  const PanelScale scale(small, kDesignPoints);
  // The controls sit on an area that scrolls where the screen is smaller than the
  // window (a large desktop font on a small screen).
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("SimBoardArea"));
  MakeControls(kDesign, area, scale, Units::Pixels);
  for (int r = 0; r < regmap::kRegisterCount; ++r) {
    const QString reg = QStringLiteral("R%1").arg(r);
    if (auto* l = area->findChild<QLabel*>(ControlName("lblRegName", r)))
      l->setText(reg + QLatin1Char(' ') + QString::fromLatin1(regmap::kRegisterHeaders[static_cast<std::size_t>(r)]));
    // The register's value is read out with the register's name: "R4 value: 12".
    NameReadout(area->findChild<QLabel*>(ControlName("lblRegHex", r)), reg + QStringLiteral(" value"));
  }
  NameControls(area, kSpokenNames);
  // What the lamps' colours mean, beside the colour, for assistive technology.
  if (auto* l = area->findChild<Lamp*>(QStringLiteral("shpPlugged")))
    l->setMeanings({{palette::LightGreen, "plugged in"}, {palette::LightRed, "unplugged"}});
  if (auto* l = area->findChild<Lamp*>(QStringLiteral("shpIntLine")))
    l->setMeanings({{palette::LightRed, "interrupt line low, active"}, {palette::Black, "interrupt line high"}});
  if (auto* l = area->findChild<Lamp*>(QStringLiteral("shpConv")))
    l->setMeanings({{palette::LightGreen, "converting"}, {palette::Black, "idle"}});
  FitForm(area);
  OrderTabsWithinFrames(area);
  // A frame grown to its captions stays inside the window.
  const QRect used = area->childrenRect();
  area->setFixedSize(std::max(scale.scaled(kWindowWidth), used.right() + 1 + used.left()),
                     std::max(scale.scaled(kWindowHeight), used.bottom() + 1 + used.top()));
  QScrollArea* scroll = ScrollingArea(this, area, QStringLiteral("SimBoardScroll"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // Never larger than the whole area (and its scroll bars); smaller once placed on a
  // screen that has less room (KeepInsideScreen).
  setMaximumSize(area->size() + QSize(scroll->verticalScrollBar()->sizeHint().width(),
                                      scroll->horizontalScrollBar()->sizeHint().height()));
  resize(area->size());
}

QAction* AddSimBoardMenuItem(QMenuBar* bar, std::function<void()> open) {
  auto* item = new QAction(QStringLiteral("Si&mulated Board\u2026"), bar);
  InsertBeforeHelp(bar, item);
  item->setObjectName(QStringLiteral("mnuSimBoard"));
  item->setToolTip(QStringLiteral("Opens the window that sets the simulated board's light, plug and faults."));
  QObject::connect(item, &QAction::triggered, bar, [open = std::move(open)] {
    if (open) open();
  });
  return item;
}

}  // namespace corvane
