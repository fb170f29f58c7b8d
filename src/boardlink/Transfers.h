#pragma once
// Command packets and register access over the sensor and GPIO pipes. Row controls
// (txtRegHex_i, txtRegRd_i, ShpIndrd_i, ShpIndwr_i, LblCommTest, OptMode_2, Picture3)
// are found by name on CurrentForm.
#include <cstddef>
#include <cstdint>

#include "core/Program.h"

namespace corvane {

class ControlSurface;

// Sizes TxBuf to exactly `length` zeroed bytes and sets TxPipe / TxLength.
void PrepareTransfer(Program& p, std::uint32_t pipe, std::uint32_t length);

// Byte k of the last transfer's buffer; a reply shorter than that reads as 0.
inline std::uint8_t ReplyByte(const Program& p, std::size_t k) { return k < p.tx.TxBuf.size() ? p.tx.TxBuf[k] : 0; }

void UsbWritePacket(Program& p);
void UsbReadPacket(Program& p);

void ReadRegisterRow(Program& p, int row);
void WriteRegisterRow(Program& p, int row);
void ReadAdcWord(Program& p, std::int32_t& count);

// "Fail" in white on red on a form's LblCommTest (CurrentForm's for the Program form).
void ShowCommFail(ControlSurface& form);
void ShowCommFail(Program& p);
// No board attached: "Fail", the "Test Comm" option cleared, and "USB is not Connected".
void ShowNotConnected(Program& p, ControlSurface& form);

}  // namespace corvane
