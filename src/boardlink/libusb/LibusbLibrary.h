#pragma once
// The UsbLibrary interface over libusb-1.0: hot-plug with enumeration, a thread of
// its own handling libusb events, attach work done off the hot-plug callback.
#include <memory>

#include "core/UsbLibrary.h"

namespace corvane {

class LibusbLibrary : public UsbLibrary {
 public:
  LibusbLibrary();
  ~LibusbLibrary() override;

  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override;
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) override;
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override;
  void PutDeviceInfo(UsbHandle deviceInfo) override;
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* bytesDone, std::uint32_t timeoutMs) override;
  std::uint32_t ResetDevice(UsbHandle device) override;
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override;
  std::uint32_t Uninit(UsbHandle driver) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
