// The "Simulated Board" window as designed: one table of kinds, names, parents,
// captions, tooltips, geometry in pixels and the ranges of the sliders and number boxes.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "simwindow/SimBoardMenu.h"
#include "simwindow/frmSimBoard.h"
#include "ui/Lamp.h"

namespace corvane {

namespace {

enum class Kind { Frame, Label, Slider, Number, Check, Button, Lamp };

struct Range {
  double low, high;
  int decimals;  // number boxes only
  double step;
  const char* suffix;
  double value;  // shown until the board's setting is shown
};

struct Design {
  Kind kind;
  const char* name;
  int index;           // control-array member, -1 for a single control
  const char* parent;  // object name of the containing frame, nullptr for the window
  const char* text;
  const char* tip;
  int left, top, width, height;  // pixels
  Range range;
};

constexpr Range kNone{0, 0, 0, 0, nullptr, 0};
constexpr Range kLevelSlider{0, 1000, 0, 1, nullptr, 0};

constexpr const char* kRegTip = "The register's value as the chip holds it now, in hexadecimal.";
constexpr const char* kFieldsTip = "The register's fields and their values.";

#define REGISTER_ROW(i, label)                                                                          \
  {Kind::Label, "lblRegName", i, "fraChip", label, nullptr, 10, 26 + (i) * 30, 70, 26, kNone},           \
      {Kind::Label, "lblRegHex", i, "fraChip", "00", kRegTip, 82, 26 + (i) * 30, 28, 26, kNone},         \
      {Kind::Label, "lblRegFields", i, "fraChip", "", kFieldsTip, 116, 26 + (i) * 30, 364, 28, kNone}

const Design kDesign[] = {
    {Kind::Frame, "fraScene", -1, nullptr, "Scene", nullptr, 10, 8, 370, 236, kNone},
    {Kind::Label, "lblLux", -1, "fraScene", "Ambient light (lux)", nullptr, 10, 22, 240, 20, kNone},
    {Kind::Slider, "sldLux", -1, "fraScene", nullptr,
     "Ambient light on the sensor, from darkness to 100000 lux (logarithmic).", 10, 44, 240, 24,
     {0, sim::kLuxSliderTop, 0, 1, nullptr, 0}},
    {Kind::Number, "txtLux", -1, "fraScene", nullptr, "Ambient light on the sensor in lux.", 260, 44, 100, 24,
     {0, 1000000, 1, 10, nullptr, 0}},
    {Kind::Label, "lblIr", -1, "fraScene", "Infrared level (fraction of full scale)", nullptr, 10, 74, 300, 20,
     kNone},
    {Kind::Slider, "sldIr", -1, "fraScene", nullptr, "Ambient infrared on the sensor, 0 to the infrared full scale.",
     10, 96, 240, 24, kLevelSlider},
    {Kind::Number, "txtIr", -1, "fraScene", nullptr, "Ambient infrared as a fraction of the infrared full scale.",
     260, 96, 100, 24, {0, 1, 3, 0.01, nullptr, 0}},
    {Kind::Label, "lblProx", -1, "fraScene", "Proximity target (reflection)", nullptr, 10, 126, 300, 20, kNone},
    {Kind::Slider, "sldProx", -1, "fraScene", nullptr,
     "Reflection of the proximity target, from nothing in front to a mirror close by.", 10, 148, 240, 24,
     kLevelSlider},
    {Kind::Number, "txtProx", -1, "fraScene", nullptr, "Reflection of the proximity target, 0 to 1.", 260, 148, 100,
     24, {0, 1, 3, 0.01, nullptr, 0}},
    {Kind::Check, "chkNoise", -1, "fraScene", "Noise", "Adds noise to every level.", 10, 190, 70, 24, kNone},
    {Kind::Number, "txtNoise", -1, "fraScene", nullptr, "Amount of the noise, in percent of each level.", 80, 190,
     90, 24, {0, 100, 1, 0.5, " %", 3}},
    {Kind::Check, "chkVary", -1, "fraScene", "Slow variation", "Lets every level drift slowly up and down.", 200,
     190, 160, 24, kNone},

    {Kind::Frame, "fraBoard", -1, nullptr, "Board", nullptr, 10, 252, 370, 64, kNone},
    {Kind::Button, "cmdPlug", -1, "fraBoard", "Unplug", "Pulls the board out of the USB port, or plugs it back in.",
     10, 24, 110, 30, kNone},
    {Kind::Lamp, "shpPlugged", -1, "fraBoard", nullptr, nullptr, 134, 31, 16, 16, kNone},
    {Kind::Label, "lblPlugged", -1, "fraBoard", "Plugged in", nullptr, 158, 28, 200, 22, kNone},

    {Kind::Frame, "fraFaults", -1, nullptr, "Faults", nullptr, 10, 324, 370, 156, kNone},
    {Kind::Check, "chkNoAnswer", -1, "fraFaults", "Chip does not answer (status 0)",
     "The chip gives no acknowledge: every sensor reply carries status 0.", 10, 24, 340, 24, kNone},
    {Kind::Check, "chkWithhold", -1, "fraFaults", "Replies withheld (time-out)",
     "The board sends no reply: every read transfer ends with a time-out.", 10, 54, 340, 24, kNone},
    {Kind::Check, "chkSlow", -1, "fraFaults", "Slow transfers", "Every transfer takes this long.", 10, 84, 170, 24,
     kNone},
    {Kind::Number, "txtLatency", -1, "fraFaults", nullptr, "Time every transfer takes, in milliseconds.", 190, 84,
     110, 24, {0, 5000, 0, 50, " ms", 200}},
    {Kind::Check, "chkShort", -1, "fraFaults", "Short replies", "Replies arrive cut to this many bytes.", 10, 114,
     170, 24, kNone},
    {Kind::Number, "txtShort", -1, "fraFaults", nullptr, "Bytes a reply keeps.", 190, 114, 110, 24,
     {0, 24, 0, 1, " bytes", 1}},

    {Kind::Frame, "fraChip", -1, nullptr, "Chip", nullptr, 390, 8, 490, 472, kNone},
    REGISTER_ROW(0, "R0 Opr"),
    REGISTER_ROW(1, "R1 Con"),
    REGISTER_ROW(2, "R2 ADLSB"),
    REGISTER_ROW(3, "R3 ADMSB"),
    REGISTER_ROW(4, "R4 ILLSB"),
    REGISTER_ROW(5, "R5 ILMSB"),
    REGISTER_ROW(6, "R6 IHLSB"),
    REGISTER_ROW(7, "R7 IHMSB"),
    REGISTER_ROW(8, "R8 RSVD"),
    {Kind::Label, "lblIntLine", -1, "fraChip", "Interrupt line (port B bit 7)", nullptr, 10, 310, 220, 22, kNone},
    {Kind::Lamp, "shpIntLine", -1, "fraChip", nullptr, "Light red while the chip pulls its interrupt line low.", 236,
     313, 16, 16, kNone},
    {Kind::Label, "lblIntLevel", -1, "fraChip", "high", nullptr, 260, 310, 200, 22, kNone},
    {Kind::Label, "lblConv", -1, "fraChip", "Conversion in progress", nullptr, 10, 340, 220, 22, kNone},
    {Kind::Lamp, "shpConv", -1, "fraChip", nullptr, "Light green while a conversion is running.", 236, 343, 16, 16,
     kNone},
    {Kind::Label, "lblConvState", -1, "fraChip", "no", nullptr, 260, 340, 200, 22, kNone},
};

#undef REGISTER_ROW

constexpr int kWindowWidth = 890;
constexpr int kWindowHeight = 490;

QString controlName(const char* name, int index) {
  const QString base = QString::fromLatin1(name);
  return index < 0 ? base : arrayName(base, index);
}

QWidget* makeControl(const Design& d, QWidget* parent) {
  const QString text = d.text ? QString::fromUtf8(d.text) : QString();
  QWidget* w = nullptr;
  switch (d.kind) {
    case Kind::Frame: w = new QGroupBox(text, parent); break;
    case Kind::Label: {
      auto* l = new QLabel(text, parent);
      l->setWordWrap(true);
      w = l;
      break;
    }
    case Kind::Slider: {
      auto* s = new QSlider(Qt::Horizontal, parent);
      s->setRange(static_cast<int>(d.range.low), static_cast<int>(d.range.high));
      s->setSingleStep(static_cast<int>(d.range.step));
      s->setPageStep(static_cast<int>((d.range.high - d.range.low) / 20));
      w = s;
      break;
    }
    case Kind::Number: {
      auto* n = new QDoubleSpinBox(parent);
      n->setDecimals(d.range.decimals);
      n->setRange(d.range.low, d.range.high);
      n->setSingleStep(d.range.step);
      if (d.range.suffix) n->setSuffix(QString::fromLatin1(d.range.suffix));
      // Typing does not move the board at every keystroke; Enter, focus loss and the arrows do.
      n->setKeyboardTracking(false);
      n->setValue(d.range.value);
      w = n;
      break;
    }
    case Kind::Check: w = new QCheckBox(text, parent); break;
    case Kind::Button: w = new QPushButton(text, parent); break;
    case Kind::Lamp: w = new Lamp(parent, Lamp::Shape::Circle); break;
  }
  w->setObjectName(controlName(d.name, d.index));
  if (d.tip) {
    w->setToolTip(QString::fromUtf8(d.tip));
  } else if (d.kind == Kind::Label || d.kind == Kind::Frame) {
    w->setAccessibleName(text);
  }
  w->setGeometry(d.left, d.top, d.width, d.height);
  return w;
}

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
  setWindowTitle(QStringLiteral("Simulated Board"));
  for (const Design& d : kDesign) {
    QWidget* parent = d.parent ? findChild<QWidget*>(QString::fromLatin1(d.parent)) : this;
    makeControl(d, parent ? parent : this);
  }
  setFixedSize(kWindowWidth, kWindowHeight);
}

QAction* AddSimBoardMenuItem(QMenuBar* bar, std::function<void()> open) {
  auto* item = bar->addAction(QStringLiteral("Simulated Board\u2026"));
  item->setObjectName(QStringLiteral("mnuSimBoard"));
  item->setToolTip(QStringLiteral("Opens the window that sets the simulated board's light, plug and faults."));
  QObject::connect(item, &QAction::triggered, bar, [open = std::move(open)] {
    if (open) open();
  });
  return item;
}

}  // namespace corvane
