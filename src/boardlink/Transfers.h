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

// Byte k of the last reply; a byte that did not arrive reads as 0.
inline std::uint8_t ReplyByte(const Program& p, std::size_t k) {
  return k < p.tx.TxBuf.size() && k < p.tx.TxBytesDone ? p.tx.TxBuf[k] : 0;
}
// The last transfer succeeded and moved all TxLength bytes. A reply cut short carries
// no status a routine can trust, so the routines count it as failed.
inline bool ReplyComplete(const Program& p) { return p.tx.UsbTransferOk && p.tx.TxBytesDone >= p.tx.TxLength; }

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
