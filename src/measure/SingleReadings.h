#pragma once
// The panel's two single-reading actions, run against the form that shows them:
// "Read ADC " (the data registers in hexadecimal) and the proximity-infrared
// measurement (an IR conversion before and/or after a proximity conversion, the
// difference computed here). The panel's handlers disable and enable their button.
#include <cstdint>

#include "core/ControlSurface.h"
#include "core/Program.h"

namespace corvane {

// "Read ADC ": registers 2 and 3 read in one command (count 2, 5-byte reply) into
// txtRegRd_2 / txtRegRd_3, their read lamps flipped. The status byte is not judged.
void ReadAdcRegisters(Program& p, ControlSurface& form);

// Which IR count the difference uses: OptProxE_0 "IR Before", _1 "IR After",
// _2 "IR Both / Avg" (their mean, halves to the even neighbour).
enum class IrChoice { Before = 0, After = 1, Average = 2 };
IrChoice IrChoiceOf(const ControlSurface& form);
std::int32_t IrValueFor(IrChoice choice, std::int32_t before, std::int32_t after);

// One proximity-infrared measurement; results in p.measure and on the form
// (txtProx_IR_0..6, lblIR1_0..2, ShpOVRange_0..2). BusBusy is held for the whole
// measurement; its sleeps do not let events run.
void MeasureProxIr(Program& p, ControlSurface& form);

}  // namespace corvane
