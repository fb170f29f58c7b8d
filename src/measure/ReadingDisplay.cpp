/*
 * Turns one sample into the texts of the raw and reading boxes. ShowRawAndLux comes first in a
 * pass, and its result is what ShowReading should be given, because outside lux mode the sample
 * passes through unchanged and in lux mode it comes back converted.
 */
#include "measure/ReadingDisplay.h"

#include "core/TextRules.h"

namespace corvane {

std::optional<double> LuxFromCount(const PanelConfig& panel, double count) {
  if (panel.RangeIndex < 0 || panel.RangeIndex >= static_cast<int>(panel.LuxRangeTable.size())) return std::nullopt;
  if (panel.ClockRef == 0) return std::nullopt;
  const double divisor = static_cast<double>(panel.AdcFullScale) + 1.0;
  if (divisor == 0) return std::nullopt;
  const double range = panel.LuxRangeTable[static_cast<std::size_t>(panel.RangeIndex)];
  // With a range of 1000, ClockRef 500000 and AdcFullScale 65535, the first factor is 1000 and a
  // count of 32768 gives 500 lux.
  return (range * (500000.0 / panel.ClockRef)) * (count / divisor);
}

QString ReadingText(const PanelConfig& panel, double sample) {
  return panel.AlsMode ? FormatTwoDecimals(sample) : FormatWhole(sample);
}

double ShowRawAndLux(ControlSurface& form, const PanelConfig& panel, double sample) {
  const QString raw = QStringLiteral("txtADCRaw");
  form.setText(raw, SignedText(sample));
  if (!panel.AlsMode) return sample;
  // The count as the box holds it; a form without the box still converts the sample.
  const double count = form.hasControl(raw) ? LeadingNumber(form.text(raw)) : sample;
  return LuxFromCount(panel, count).value_or(sample);
}

void ShowReading(ControlSurface& form, const PanelConfig& panel, double sample) {
  form.setText(QStringLiteral("txtReading"), ReadingText(panel, sample));
}

}  // namespace corvane
