#include "boardlink/Link.h"

namespace corvane {

void UsbInit(Program&) {}
void UsbOpen(Program&) {}
void UsbClose(Program&) {}
void UsbShutdown(Program&) {}
bool DeviceAttach(Program&, UsbHandle) { return false; }
void DeviceDetach(Program&, UsbHandle) {}

}  // namespace corvane
