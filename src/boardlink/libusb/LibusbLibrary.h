#pragma once
// The UsbLibrary interface over libusb-1.0: hot-plug with enumeration, a thread of
// its own handling libusb events, attach work done off the hot-plug callback.
//
// Threads: the backend thread handles libusb events, opens arriving boards and runs
// the attach and detach handlers (the attach handler calls SetInterface from there);
// transfers come from the user-interface thread. Handles are ids into the backend's
// own tables, so a stale id only ever finds nothing.
#include <memory>

#include "core/UsbLibrary.h"

namespace corvane {

class LibusbLibrary : public UsbLibrary {
 public:
  LibusbLibrary();
  ~LibusbLibrary() override;  // uninitialises what is still up

  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override;
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) override;
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override;
  void PutDeviceInfo(UsbHandle deviceInfo) override;
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* bytesDone, std::uint32_t timeoutMs) override;
  std::uint32_t ResetDevice(UsbHandle device) override;
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override;
  std::uint32_t Uninit(UsbHandle driver) override;
  // A matching board that cannot be opened (no permission: the udev rule is missing or
  // names another vendor ID) is also reported on standard error when it is found.
  std::string boardOpenFailure() const override;
  // Opens each matching board briefly to read its serial number, and asks its device
  // node which driver has interface 0 ("usbfs": another program's claim) without
  // claiming it, so a program starting meanwhile never finds a free board busy.
  std::uint32_t ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) override;
  std::string boardPath(UsbHandle device) const override;
  std::string boardSerial(UsbHandle device) const override;
  int boardsPresent() const override;
  void offerBoardsAgain() override;

  // For checks that nothing is left behind.
  bool eventThreadRunning() const;
  int openDevices() const;
  int heldDeviceInfos() const;

  // Device information held under an id by GetDeviceInfo; false when the id is unknown.
  struct DeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t configurationValue = 0;
    std::uint8_t interfaces = 0;
    std::uint8_t endpoints = 0;  // of interface 0, alternate setting 0
  };
  bool describe(UsbHandle deviceInfo, DeviceInfo* out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
