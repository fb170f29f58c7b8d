/*
 * Binds the controls of the window to the simulated board behind control_. The constructor builds
 * the controls, fills them from the board and then connects them, so filling sends nothing back.
 * From there data runs two ways: a handler pushes a user's change to control_ and moves the paired
 * slider or box silently, while refresh_ polls the chip and rewrites its labels and lamps as long
 * as the window is shown. Controls are looked up by object name through surface_, so those names
 * must match the design table.
 */
#include "simwindow/frmSimBoard.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "core/ControlSurface.h"
#include "ui/AltKeys.h"
#include "ui/ScreenFit.h"
#include "ui/WindowRole.h"

namespace corvane {

namespace {

constexpr int kLevelSteps = 1000;  // the infrared and proximity sliders: 0 .. 1 in thousandths

// Sets a control from code without its change signal, so a slider and its number box can follow
// each other without calling each other's handlers. A null control is skipped, which lets callers
// pass a lookup's result straight in.
template <typename Control, typename Value>
void setQuietly(Control* control, Value value) {
  if (!control) return;
  const QSignalBlocker quiet(control);
  control->setValue(value);
}

// Rounds to the nearest step rather than truncating: 0.2346 gives 234.6 and so position 235.
int LevelPosition(double level) { return static_cast<int>(std::lround(level * kLevelSteps)); }

}  // namespace

// The board is held by reference, so it must outlive the window.
frmSimBoard::frmSimBoard(sim::SimBoardControl& control, QWidget* parent)
    : QWidget(parent, Qt::Window), control_(control), surface_(this) {
  setObjectName(QStringLiteral("frmSimBoard"));
  // A helper window: closing it never ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  ReadOutAsWindow(this);
  // Comes before the steps below, which look the controls up by name or walk the window's buttons.
  buildControls();
  // The key is picked from the caption the button has now, "Unplug" from the design, and stays the
  // same when showPlugState later changes the caption to "Plug in".
  GiveButtonsAltKeys(this);
  // At the bottom of the screen, clear of the forms that open at the top; placed once
  // the window manager has framed it, so the frame never hangs below the screen.
  KeepInsideScreen(this, true);
  showBoardSettings();
  refreshChip();
  connectHandlers();
  // As a child the timer can be found by its name. It is still a member: it is destroyed before
  // the QWidget base deletes its children, and leaves the parent's list then, so it is not deleted
  // twice.
  refresh_.setParent(this);
  refresh_.setObjectName(QStringLiteral("tmrRefresh"));
  // Not started here; showEvent does that.
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &frmSimBoard::refreshChip);
}

// Call once: a second call would connect each handler again and run it twice per change. A name
// that finds no control is passed over.
void frmSimBoard::connectHandlers() {
  const auto slider = [this](const char* name, void (frmSimBoard::*handler)(int)) {
    if (auto* s = surface_.find<QSlider>(QString::fromLatin1(name))) connect(s, &QSlider::valueChanged, this, handler);
  };
  const auto number = [this](const char* name, void (frmSimBoard::*handler)(double)) {
    if (auto* n = surface_.find<QDoubleSpinBox>(QString::fromLatin1(name)))
      connect(n, &QDoubleSpinBox::valueChanged, this, handler);
  };
  // Uses clicked, which Qt does not emit for setChecked, so ticking a box from showBoardSettings
  // runs no handler.
  const auto click = [this](const char* name, void (frmSimBoard::*handler)()) {
    if (auto* b = surface_.find<QAbstractButton>(QString::fromLatin1(name)))
      connect(b, &QAbstractButton::clicked, this, handler);
  };
  // An amount box beside a check box applies through the check box's handler.
  const auto amount = [this](const char* name, void (frmSimBoard::*handler)()) {
    // The new value is dropped because the handler reads the box itself, together with the check
    // box; with the box unticked, a changed amount just sends "off" again.
    if (auto* n = surface_.find<QDoubleSpinBox>(QString::fromLatin1(name)))
      connect(n, &QDoubleSpinBox::valueChanged, this, [this, handler](double) { (this->*handler)(); });
  };
  slider("sldLux", &frmSimBoard::sldLux_Change);
  number("txtLux", &frmSimBoard::txtLux_Change);
  slider("sldIr", &frmSimBoard::sldIr_Change);
  number("txtIr", &frmSimBoard::txtIr_Change);
  slider("sldProx", &frmSimBoard::sldProx_Change);
  number("txtProx", &frmSimBoard::txtProx_Change);
  click("chkNoise", &frmSimBoard::chkNoise_Click);
  amount("txtNoise", &frmSimBoard::chkNoise_Click);
  click("chkVary", &frmSimBoard::chkVary_Click);
  click("cmdPlug", &frmSimBoard::cmdPlug_Click);
  click("chkNoAnswer", &frmSimBoard::chkNoAnswer_Click);
  click("chkWithhold", &frmSimBoard::chkWithhold_Click);
  click("chkSlow", &frmSimBoard::chkSlow_Click);
  amount("txtLatency", &frmSimBoard::chkSlow_Click);
  click("chkShort", &frmSimBoard::chkShort_Click);
  amount("txtShort", &frmSimBoard::chkShort_Click);
}

void frmSimBoard::showBoardSettings() {
  const sim::SimScene scene = control_.scene();
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldLux")), sim::SliderPositionForLux(scene.lux));
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtLux")), scene.lux);
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldIr")), LevelPosition(scene.infrared));
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtIr")), scene.infrared);
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldProx")), LevelPosition(scene.proximity));
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtProx")), scene.proximity);
  surface_.setChecked(QStringLiteral("chkNoise"), sim::NoiseOn(scene));
  // Shown as its standard deviation, whatever its shape; set from here it is Gaussian.
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtNoise")), sim::NoiseStandardDeviation(scene) * 100.0);
  surface_.setChecked(QStringLiteral("chkVary"), sim::SlowVariationOn(scene));

  const sim::UsbFaults faults = control_.faults();
  surface_.setChecked(QStringLiteral("chkNoAnswer"), !control_.chipAnswers());
  surface_.setChecked(QStringLiteral("chkWithhold"), faults.withholdReplies);
  // No separate on/off flag exists for this fault: a latency of 0 means off. The amount box is
  // then left alone, so it keeps its last amount instead of showing 0.
  surface_.setChecked(QStringLiteral("chkSlow"), faults.latencyMs > 0);
  if (faults.latencyMs > 0) setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtLatency")), faults.latencyMs);
  // Here off is a negative count, since 0 is a real setting: a reply cut to no bytes at all.
  surface_.setChecked(QStringLiteral("chkShort"), faults.shortReplyBytes >= 0);
  if (faults.shortReplyBytes >= 0)
    setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtShort")), faults.shortReplyBytes);
  showPlugState();
}

// Reached from showBoardSettings and cmdPlug_Click; the timer's refreshChip updates the title but
// not the plug button, label or lamp.
void frmSimBoard::showPlugState() {
  showBoardInTitle();
  const bool plugged = control_.plugged();
  surface_.setText(QStringLiteral("cmdPlug"), plugged ? SimBoardTexts::Unplug : SimBoardTexts::PlugIn);
  surface_.setText(QStringLiteral("lblPlugged"), plugged ? SimBoardTexts::Plugged : SimBoardTexts::Unplugged);
  surface_.setLampColour(QStringLiteral("shpPlugged"), plugged ? palette::LightGreen : palette::LightRed);
}

// With several boards on the bench, the title names the one the window acts on.
void frmSimBoard::showBoardInTitle() {
  QString title = QStringLiteral("Simulated Board");
  if (control_.severalBoards()) title += QStringLiteral(" - ") + QString::fromStdString(control_.boardPath());
  // The timer comes through here five times a second, so the title is set just when it differs.
  if (windowTitle() != title) setWindowTitle(title);
}

void frmSimBoard::refreshChip() {
  showBoardInTitle();
  // One snapshot feeds all the labels and lamps below, rather than a separate query for each.
  const sim::ChipSnapshot chip = control_.chip();
  for (int r = 0; r < regmap::kRegisterCount; ++r) {
    const std::uint8_t value = chip.registers[static_cast<std::size_t>(r)];
    surface_.setText(arrayName(QStringLiteral("lblRegHex"), r), Hex2(value));
    surface_.setText(arrayName(QStringLiteral("lblRegFields"), r), sim::RegisterFieldsText(r, value));
  }
  // The lamp colours here must be those given to setMeanings in buildControls, which ties each
  // colour to its spoken meaning.
  surface_.setLampColour(QStringLiteral("shpIntLine"), chip.interruptLineLow ? palette::LightRed : palette::Black);
  surface_.setText(QStringLiteral("lblIntLevel"), chip.interruptLineLow ? SimBoardTexts::LineLow : SimBoardTexts::LineHigh);
  surface_.setLampColour(QStringLiteral("shpConv"), chip.converting ? palette::LightGreen : palette::Black);
  surface_.setText(QStringLiteral("lblConvState"), chip.converting ? SimBoardTexts::Converting : SimBoardTexts::Idle);
}

void frmSimBoard::sldLux_Change(int position) {
  const double lux = sim::LuxAtSliderPosition(position);
  control_.setLux(lux);
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtLux")), lux);
}

// The board gets the typed value itself, while the slider moves to a whole position near it. Were
// the slider not set quietly, sldLux_Change would replace the typed value with the one for that
// position.
void frmSimBoard::txtLux_Change(double lux) {
  control_.setLux(lux);
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldLux")), sim::SliderPositionForLux(lux));
}

void frmSimBoard::sldIr_Change(int position) {
  // The cast keeps the fraction: 250 gives 0.25, where integer division would give 0.
  const double level = static_cast<double>(position) / kLevelSteps;
  control_.setInfrared(level);
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtIr")), level);
}

void frmSimBoard::txtIr_Change(double level) {
  control_.setInfrared(level);
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldIr")), LevelPosition(level));
}

void frmSimBoard::sldProx_Change(int position) {
  const double reflection = static_cast<double>(position) / kLevelSteps;
  control_.setProximity(reflection);
  setQuietly(surface_.find<QDoubleSpinBox>(QStringLiteral("txtProx")), reflection);
}

void frmSimBoard::txtProx_Change(double reflection) {
  control_.setProximity(reflection);
  setQuietly(surface_.find<QSlider>(QStringLiteral("sldProx")), LevelPosition(reflection));
}

// Serves both the check box and its amount box. The box holds percent and the board takes a
// fraction, so 3 is sent as 0.03.
void frmSimBoard::chkNoise_Click() {
  const auto* amount = surface_.find<QDoubleSpinBox>(QStringLiteral("txtNoise"));
  control_.setNoise(surface_.isChecked(QStringLiteral("chkNoise")), amount ? amount->value() / 100.0 : 0.0);
}

void frmSimBoard::chkVary_Click() { control_.setSlowVariation(surface_.isChecked(QStringLiteral("chkVary"))); }

void frmSimBoard::cmdPlug_Click() {
  // Returns once the program's attach or detach handler has run on the USB side's thread.
  if (control_.plugged())
    control_.unplug();
  else
    control_.plug();
  // Reads the state back from the board instead of assuming that the click flipped it.
  showPlugState();
}

void frmSimBoard::chkNoAnswer_Click() { control_.setChipAnswers(!surface_.isChecked(QStringLiteral("chkNoAnswer"))); }

void frmSimBoard::chkWithhold_Click() {
  control_.setRepliesWithheld(surface_.isChecked(QStringLiteral("chkWithhold")));
}

void frmSimBoard::chkSlow_Click() {
  const auto* ms = surface_.find<QDoubleSpinBox>(QStringLiteral("txtLatency"));
  const bool on = surface_.isChecked(QStringLiteral("chkSlow"));
  // An amount of 0 has the same effect as an unticked box.
  control_.setLatencyMs(on && ms ? static_cast<int>(std::lround(ms->value())) : 0);
}

void frmSimBoard::chkShort_Click() {
  const auto* bytes = surface_.find<QDoubleSpinBox>(QStringLiteral("txtShort"));
  const bool on = surface_.isChecked(QStringLiteral("chkShort"));
  // Unticked sends -1, the "off" that showBoardSettings recognises; 0 would cut replies to
  // nothing.
  control_.setShortReply(on && bytes ? static_cast<int>(std::lround(bytes->value())) : -1);
}

void frmSimBoard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshes at once, so the window does not show old chip values until the first tick 200 ms
  // later.
  refreshChip();
  refresh_.start();
}

void frmSimBoard::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Ends the polling while nobody can see the result; the next showEvent starts it again.
  refresh_.stop();
}

}  // namespace corvane
