#pragma once
// Command packets and register access over the sensor and GPIO pipes. Row controls
// (txtRegHex_i, txtRegRd_i, ShpIndrd_i, ShpIndwr_i, LblCommTest, OptMode_2, Picture3)
// are found by name on CurrentForm.
#include <cstdint>

#include "core/Program.h"

namespace corvane {

// Sizes TxBuf to exactly `length` zeroed bytes and sets TxPipe / TxLength.
void PrepareTransfer(Program& p, std::uint32_t pipe, std::uint32_t length);

void UsbWritePacket(Program& p);
void UsbReadPacket(Program& p);

void ReadRegisterRow(Program& p, int row);
void WriteRegisterRow(Program& p, int row);
void ReadAdcWord(Program& p, std::int32_t& count);

// "Fail" in white on red on CurrentForm's LblCommTest.
void ShowCommFail(Program& p);

}  // namespace corvane
