#pragma once
// The command line's chip choice: made on the start-up form as soon as a board is
// attached, exactly as if the engineer had chosen the list item — at once when a
// board is there once the form has loaded, otherwise on the first attach.
#include <functional>
#include <memory>

#include "core/Program.h"
#include "core/UsbLibrary.h"

namespace corvane {

class frmStartup;

// Passes every call on; after an attach the program's handler accepted, calls
// `accepted` on the library's thread.
class AttachWatchUsbLibrary : public UsbLibrary {
 public:
  AttachWatchUsbLibrary(UsbLibrary& inner, std::function<void()> accepted)
      : inner_(inner), accepted_(std::move(accepted)) {}

  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override;
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) override {
    return inner_.SetInterface(device, interfaceNum, alternateSetting);
  }
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override {
    return inner_.GetDeviceInfo(device, deviceInfo);
  }
  void PutDeviceInfo(UsbHandle deviceInfo) override { inner_.PutDeviceInfo(deviceInfo); }
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                         std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) override {
    return inner_.Transfer(device, pipe, read, buffer, length, bytesDone, timeoutMs);
  }
  std::uint32_t ResetDevice(UsbHandle device) override { return inner_.ResetDevice(device); }
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override { return inner_.ResetPipe(device, pipe); }
  std::uint32_t Uninit(UsbHandle driver) override { return inner_.Uninit(driver); }
  std::string boardOpenFailure() const override { return inner_.boardOpenFailure(); }
  std::uint32_t ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) override {
    return inner_.ListBoards(match, boards);
  }
  std::string boardPath(UsbHandle device) const override { return inner_.boardPath(device); }
  std::string boardSerial(UsbHandle device) const override { return inner_.boardSerial(device); }
  int boardsPresent() const override { return inner_.boardsPresent(); }
  void offerBoardsAgain() override { inner_.offerBoardsAgain(); }

 private:
  UsbLibrary& inner_;
  std::function<void()> accepted_;
};

class ChipAutoChoice {
 public:
  // `index` is the start-up list index to choose (1..4); 0 chooses nothing.
  ChipAutoChoice(Program& program, frmStartup& form, int index);
  ~ChipAutoChoice();

  // Once the start-up form has loaded: chooses now if a board is attached.
  void arm();
  // From the library's thread after an accepted attach: the choice is made on the UI thread.
  void attachAccepted();
  bool chosen() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace corvane
