#include "boardlink/libusb/LibusbLibrary.h"

namespace corvane {

struct LibusbLibrary::Impl {};

LibusbLibrary::LibusbLibrary() : impl_(std::make_unique<Impl>()) {}
LibusbLibrary::~LibusbLibrary() = default;

std::uint32_t LibusbLibrary::Init(UsbHandle* driver, const UsbMatch&, const UsbEventTable&) {
  if (driver) *driver = 0;
  return usbstatus::Failed;
}
std::uint32_t LibusbLibrary::SetInterface(UsbHandle, std::uint32_t, std::uint32_t) { return usbstatus::Failed; }
std::uint32_t LibusbLibrary::GetDeviceInfo(UsbHandle, UsbHandle* info) {
  if (info) *info = 0;
  return usbstatus::Failed;
}
void LibusbLibrary::PutDeviceInfo(UsbHandle) {}
std::uint32_t LibusbLibrary::Transfer(UsbHandle, std::uint32_t, bool, std::uint8_t*, std::uint32_t, std::uint32_t* done,
                                      std::uint32_t) {
  if (done) *done = 0;
  return usbstatus::Failed;
}
std::uint32_t LibusbLibrary::ResetDevice(UsbHandle) { return usbstatus::Failed; }
std::uint32_t LibusbLibrary::ResetPipe(UsbHandle, std::uint32_t) { return usbstatus::Failed; }
std::uint32_t LibusbLibrary::Uninit(UsbHandle) { return usbstatus::Failed; }

}  // namespace corvane
