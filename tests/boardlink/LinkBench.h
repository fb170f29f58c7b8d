#pragma once
// Shared pieces of the board-link tests: a firmware whose replies a test chooses, a
// library decorator that records every call, and the wiring of the two forms the
// link paints on.
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/TextRules.h"
#include "core/Clock.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "sim/BoardFirmware.h"
#include "sim/SimulatedUsbLibrary.h"
#include "support/FakeSurface.h"
#include "support/TestServices.h"

namespace corvane::test {

// Answers IN requests from a queue of chosen replies, zeros when it runs dry.
class ScriptedFirmware : public sim::BoardFirmware {
 public:
  void commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(mutex);
    commands.push_back({endpoint, std::vector<std::uint8_t>(data, data + length)});
  }
  std::optional<std::size_t> replyRequested(std::uint8_t endpoint, std::uint8_t* out, std::size_t length) override {
    std::lock_guard lock(mutex);
    requests.push_back({endpoint, length});
    if (replies.empty()) {
      std::fill_n(out, length, std::uint8_t{0});
      return length;
    }
    const auto reply = replies.front();
    replies.pop_front();
    const std::size_t n = std::min(reply.size(), length);
    std::copy_n(reply.begin(), n, out);
    return n;
  }
  struct Command {
    std::uint8_t endpoint;
    std::vector<std::uint8_t> bytes;
  };
  // The OUT packets that arrived on one endpoint (1 GPIO, 2 sensor), in order.
  std::vector<std::vector<std::uint8_t>> commandsOn(std::uint8_t endpoint) {
    std::lock_guard lock(mutex);
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& cmd : commands)
      if (cmd.endpoint == endpoint) out.push_back(cmd.bytes);
    return out;
  }
  struct Request {
    std::uint8_t endpoint;
    std::size_t length;
  };
  std::mutex mutex;
  std::deque<std::vector<std::uint8_t>> replies;
  std::vector<Command> commands;
  std::vector<Request> requests;
};

// Passes every call on and keeps a line per call, so a test can tell which handles
// reached the library.
class RecordingUsb : public UsbLibrary {
 public:
  explicit RecordingUsb(UsbLibrary& inner) : inner_(inner) {}
  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override {
    log("Init", 0);
    return inner_.Init(driver, match, events);
  }
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t i, std::uint32_t a) override {
    log("SetInterface", device);
    return inner_.SetInterface(device, i, a);
  }
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* info) override {
    log("GetDeviceInfo", device);
    return inner_.GetDeviceInfo(device, info);
  }
  void PutDeviceInfo(UsbHandle info) override {
    log("PutDeviceInfo", info);
    inner_.PutDeviceInfo(info);
  }
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* done, std::uint32_t timeoutMs) override {
    log("Transfer", device);
    return inner_.Transfer(device, pipe, read, buffer, length, done, timeoutMs);
  }
  std::uint32_t ResetDevice(UsbHandle device) override {
    log("ResetDevice", device);
    return inner_.ResetDevice(device);
  }
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override {
    log("ResetPipe", device);
    return inner_.ResetPipe(device, pipe);
  }
  std::uint32_t Uninit(UsbHandle driver) override {
    log("Uninit", driver);
    return inner_.Uninit(driver);
  }

  struct Call {
    std::string name;
    UsbHandle handle;
  };
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  void log(const char* name, UsbHandle handle) {
    std::lock_guard lock(mutex_);
    calls_.push_back({name, handle});
  }
  UsbLibrary& inner_;
  std::mutex mutex_;
  std::vector<Call> calls_;
};

// The start-up form (Shp_USB_Init, Shp_USB_Info) and the current form (ShpAttach,
// Shp_USB_Transfer and the register rows) as two distinct surfaces, so a lamp painted
// on the wrong form shows.
struct LinkForms {
  FakeSurface startup;
  FakeSurface current;

  void wire(Program& p) {
    startup.add(QStringLiteral("Shp_USB_Init"));
    startup.add(QStringLiteral("Shp_USB_Info"));
    current.addRegisterRows();
    current.texts.remove(QStringLiteral("Shp_USB_Init"));
    current.texts.remove(QStringLiteral("Shp_USB_Info"));
    p.link.StartupForm = &startup;
    p.link.CurrentForm = &current;
    InitColours(p.colours);
    p.tx.I2cEndpoint = 2;
    p.tx.I2cAddrWrite = 0x88;
    p.tx.I2cAddrRead = 0x89;
  }
  int startupLamp(const char* name) const { return startup.lampColour(QString::fromLatin1(name)); }
  int currentLamp(const char* name) const { return current.lampColour(QString::fromLatin1(name)); }
};

// Like SimRig, on a firmware whose replies the test chooses.
struct ScriptedRig : TestServices {
  explicit ScriptedRig(bool plugged = true) : usb(clock, firmware, plugged) { wire(program, usb, clock); }

  FakeClock clock;
  ScriptedFirmware firmware;
  sim::SimulatedUsbLibrary usb;
  Program program;
};

}  // namespace corvane::test
