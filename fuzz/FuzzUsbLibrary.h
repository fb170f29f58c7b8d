#pragma once
// A USB library whose every transfer ends as the fuzzer's bytes say: any status, any
// reported length (also more than was asked for) and any reply bytes. A board is
// attached from the start. When the bytes run out, transfers succeed with zeros.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>

#include "core/UsbLibrary.h"

namespace corvane::fuzz {

class FuzzUsbLibrary : public UsbLibrary {
 public:
  void feed(FuzzedDataProvider* input) { input_ = input; }

  std::uint32_t Init(UsbHandle* driver, const UsbMatch&, const UsbEventTable& events) override {
    if (driver) *driver = kDriver;
    if (events.attach) events.attach(kDevice);
    return usbstatus::Success;
  }
  std::uint32_t SetInterface(UsbHandle, std::uint32_t, std::uint32_t) override { return usbstatus::Success; }
  std::uint32_t GetDeviceInfo(UsbHandle, UsbHandle* info) override {
    if (info) *info = kInfo;
    return usbstatus::Success;
  }
  void PutDeviceInfo(UsbHandle) override {}
  std::uint32_t Transfer(UsbHandle, std::uint32_t, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* bytesDone, std::uint32_t) override {
    if (bytesDone) *bytesDone = 0;
    if (!input_ || input_->remaining_bytes() == 0) {
      if (read && buffer) std::memset(buffer, 0, length);
      if (bytesDone) *bytesDone = length;
      return usbstatus::Success;
    }
    const std::uint32_t status = pickStatus();
    // The length the library reports: anything up to a little past the buffer.
    const auto reported = input_->ConsumeIntegralInRange<std::uint32_t>(0, length + 4);
    if (read && buffer) {
      const std::uint32_t filled = std::min(reported, length);
      for (std::uint32_t i = 0; i < filled; ++i) buffer[i] = input_->ConsumeIntegral<std::uint8_t>();
    }
    if (bytesDone) *bytesDone = reported;
    return status;
  }
  std::uint32_t ResetDevice(UsbHandle) override { return usbstatus::Success; }
  std::uint32_t ResetPipe(UsbHandle, std::uint32_t) override { return usbstatus::Success; }
  std::uint32_t Uninit(UsbHandle) override { return usbstatus::Success; }

 private:
  std::uint32_t pickStatus() {
    static constexpr std::uint32_t kStatuses[] = {usbstatus::Success, usbstatus::Success,  usbstatus::Success,
                                                  usbstatus::Timeout, usbstatus::Stall,    usbstatus::NoDevice,
                                                  usbstatus::Failed,  usbstatus::Overflow, 0xFFFFFFFFu};
    return input_->PickValueInArray(kStatuses);
  }

  static constexpr UsbHandle kDriver = 0x10;
  static constexpr UsbHandle kDevice = 0x20;
  static constexpr UsbHandle kInfo = 0x30;
  FuzzedDataProvider* input_ = nullptr;
};

}  // namespace corvane::fuzz
