#pragma once
// A sample as the panel shows it: the raw count in txtADCRaw (signed decimal text),
// in lux mode the count turned into lux, and the reading in txtReading. The two
// halves run at different steps of a collection pass, so they stay separate: running
// both twice would convert lux twice.
#include <optional>

#include "core/ControlSurface.h"
#include "core/Program.h"

namespace corvane {

// lux := (LuxRangeTable(RangeIndex) x (500000 / ClockRef)) x (count / (AdcFullScale + 1)),
// in that order. None when the range index has no table entry or a divisor is zero.
std::optional<double> LuxFromCount(const PanelConfig& panel, double count);

// txtReading's text of a sample: "######" (empty for 0) outside lux mode, "######.00" in it.
QString ReadingText(const PanelConfig& panel, double sample);

// First half: txtADCRaw := the sample as signed decimal text; in lux mode the count is
// read back from that text and converted. Returns the sample as it now stands (lux in
// lux mode); a lux conversion that cannot be made leaves the sample as it was.
double ShowRawAndLux(ControlSurface& form, const PanelConfig& panel, double sample);

// Second half: txtReading := ReadingText(sample).
void ShowReading(ControlSurface& form, const PanelConfig& panel, double sample);

}  // namespace corvane
