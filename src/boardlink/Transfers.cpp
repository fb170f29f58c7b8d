#include "boardlink/Transfers.h"

namespace corvane {

void PrepareTransfer(Program& p, std::uint32_t pipe, std::uint32_t length) {
  p.tx.TxPipe = pipe;
  p.tx.TxLength = length;
  p.tx.TxBuf.assign(length, 0);
}
void UsbWritePacket(Program&) {}
void UsbReadPacket(Program&) {}
void ReadRegisterRow(Program&, int) {}
void WriteRegisterRow(Program&, int) {}
void ReadAdcWord(Program&, std::int32_t& count) { count = 0; }
void ShowCommFail(Program&) {}

}  // namespace corvane
