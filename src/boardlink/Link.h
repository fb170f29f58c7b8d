#pragma once
// Board link lifecycle: library initialisation, the attach wait, release, shutdown,
// and the two notification handlers. Lamps are painted by control name:
// Shp_USB_Init and Shp_USB_Info on the start-up form, ShpAttach and Shp_USB_Transfer
// on CurrentForm.
#include "core/Program.h"

namespace corvane {

void UsbInit(Program& p);
void UsbOpen(Program& p);
void UsbClose(Program& p);
void UsbShutdown(Program& p);

// Called by the USB library on its own thread. Lamp changes and the detach message
// are handed to the UI thread in order.
bool DeviceAttach(Program& p, UsbHandle device);
void DeviceDetach(Program& p, UsbHandle device);

// `message` (a "not connected" refusal), followed by why a board that is there could
// not be opened, when the library found one.
QString NotConnectedText(const Program& p, const QString& message);

// " - board 1-4.2", the path of the board the link took, for a window title: when a
// board was asked for by name or more than one board is plugged in; empty otherwise.
QString BoardTitleSuffix(const Program& p);

// The attach wait of UsbOpen is bounded in time as well as by count.
constexpr int kAttachWaitPasses = 10000;
constexpr int kAttachWaitMs = 2000;

}  // namespace corvane
