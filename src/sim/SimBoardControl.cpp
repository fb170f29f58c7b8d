/*
 * Turns the window's settings into changes on one simulated board and its USB side. Each scene
 * setter passes a small edit to changeScene, which reads the board's scene, applies the edit and
 * sets it back; the fault setters edit the USB library's faults under that library's lock. The
 * board is looked up afresh on each call, so control follows the one the program uses.
 */
#include "sim/SimBoardControl.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"

namespace corvane::sim {

namespace {

// Six decades, log10(100000 / 0.1), shared by both conversions so that they stay inverse to each
// other.
const double kDecades = std::log10(kLuxSliderHigh / kLuxSliderLow);

}  // namespace

double LuxAtSliderPosition(int position) {
  if (position <= 0) return 0.0;
  const int p = std::min(position, kLuxSliderTop);
  // Position 1 has exponent 0 and gives kLuxSliderLow; position 334 gives 0.1 * 10^(6 * 333 / 999)
  // = 10 lux.
  return kLuxSliderLow * std::pow(10.0, kDecades * (p - 1) / (kLuxSliderTop - 1));
}

int SliderPositionForLux(double lux) {
  // Written as a negation so that NaN also lands on 0.
  if (!(lux > 0)) return 0;
  if (lux <= kLuxSliderLow) return 1;
  const double steps = (kLuxSliderTop - 1) * std::log10(lux / kLuxSliderLow) / kDecades;
  return std::min(kLuxSliderTop, 1 + static_cast<int>(std::lround(steps)));
}

bool SlowVariationOn(const SimScene& scene) { return scene.vary && scene.drift; }
bool NoiseOn(const SimScene& scene) { return scene.vary && scene.noise; }

QString RegisterFieldsText(int reg, std::uint8_t value) {
  QStringList parts;
  for (const regmap::RegisterField& f : regmap::kFields) {
    if (f.reg != reg) continue;
    const int v = f.get(value);
    parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(f.name), f.width > 4 ? Hex2(v) : PlainText(v));
  }
  return parts.join(QStringLiteral(", "));
}

template <typename Change>
void SimBoardControl::changeScene(Change change) {
  // Only this thread writes the scene, so reading it back and setting it is one change.
  SimScene s = board().scene();
  // Spell out what the scene does now, so switching one effect leaves the other as seen.
  const bool drift = SlowVariationOn(s);
  const bool noise = NoiseOn(s);
  s.drift = drift;
  s.noise = noise;
  change(s);
  // vary follows from the two effects, so switching both off makes the scene constant.
  s.vary = s.drift || s.noise;
  board().setScene(s);
}

int SimBoardControl::index() const {
  const int k = usb_.controlledBoard();
  return k >= 0 && k < static_cast<int>(boards_.size()) ? k : 0;
}

void SimBoardControl::unplug() {
  if (!usb_.plugged()) return;
  // Taken before unplugging, because the lookup depends on the device in use, which the unplug
  // clears.
  SimBoard& pulled = board();
  usb_.unplug();
  // Power goes only after the unplug call has run the detach handler.
  pulled.powerCycle();
}

void SimBoardControl::setLux(double lux) {
  changeScene([lux](SimScene& s) { s.lux = std::max(0.0, lux); });
}

void SimBoardControl::setInfrared(double level) {
  changeScene([level](SimScene& s) { s.infrared = std::clamp(level, 0.0, 1.0); });
}

void SimBoardControl::setProximity(double reflection) {
  changeScene([reflection](SimScene& s) { s.proximity = std::clamp(reflection, 0.0, 1.0); });
}

void SimBoardControl::setNoise(bool on, double amount) {
  changeScene([on, amount](SimScene& s) {
    s.noise = on;
    s.noiseAmount = std::clamp(amount, 0.0, 1.0);
    s.noiseShape = NoiseShape::Gaussian;
  });
}

void SimBoardControl::setSlowVariation(bool on) {
  changeScene([on](SimScene& s) { s.drift = on; });
}

void SimBoardControl::setRepliesWithheld(bool withheld) {
  usb_.changeFaults([withheld](UsbFaults& f) { f.withholdReplies = withheld; });
}

void SimBoardControl::setLatencyMs(int ms) {
  usb_.changeFaults([ms](UsbFaults& f) { f.latencyMs = std::max(0, ms); });
}

void SimBoardControl::setShortReply(int bytes) {
  usb_.changeFaults([bytes](UsbFaults& f) { f.shortReplyBytes = bytes < 0 ? -1 : bytes; });
}

}  // namespace corvane::sim
