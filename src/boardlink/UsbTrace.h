#pragma once
// A UsbLibrary decorator that writes one line per library call and per notification
// to a device, for `--usb-trace FILE`. Each line starts with the milliseconds since
// the trace began, is written in the C locale and flushed at once, so a trace taken
// up to a crash or a hang is complete. Lines from the notification thread and the UI
// thread never interleave. When the sink refuses a line (a full disk, a device that
// takes no writes), the trace stops there and the failure is reported once.
#include <QFile>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/Clock.h"
#include "core/UsbLibrary.h"

namespace corvane {

class TracingUsbLibrary : public UsbLibrary {
 public:
  TracingUsbLibrary(UsbLibrary& inner, QIODevice& sink, const Clock& clock);

  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override;
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) override;
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override;
  void PutDeviceInfo(UsbHandle deviceInfo) override;
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                         std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) override;
  std::uint32_t ResetDevice(UsbHandle device) override;
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override;
  std::uint32_t Uninit(UsbHandle driver) override;
  std::string boardOpenFailure() const override { return inner_.boardOpenFailure(); }
  std::uint32_t ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) override {
    return inner_.ListBoards(match, boards);
  }
  std::string boardPath(UsbHandle device) const override { return inner_.boardPath(device); }
  std::string boardSerial(UsbHandle device) const override { return inner_.boardSerial(device); }
  int boardsPresent() const override { return inner_.boardsPresent(); }
  void offerBoardsAgain() override { inner_.offerBoardsAgain(); }

  // Called once, with the system's reason, when the sink first refuses a line; it may
  // run on the library's notification thread.
  void setFailureReport(std::function<void(const QString& reason)> report);
  bool failed() const;

 private:
  void writeLine(std::int64_t ms, const QString& text);
  std::int64_t elapsedMs() const;

  UsbLibrary& inner_;
  QIODevice& sink_;
  const Clock& clock_;
  const std::int64_t startMs_;
  mutable std::mutex mutex_;
  std::function<void(const QString&)> report_;
  bool failed_ = false;
};

// Opens `path` for the trace, created or emptied, as every output is opened: never
// waiting on a FIFO nobody reads, no link of another user followed in a shared sticky
// folder. False, with the path and the system's reason in `error`, when it cannot be
// opened for writing.
bool OpenTraceFile(QFile& file, const QString& path, QString* error);

// "00 88 01 04": upper-case hex bytes separated by blanks.
QString TraceBytes(const std::uint8_t* data, std::uint32_t count);
// "0" for success, otherwise the status in hexadecimal ("0x20000004").
QString TraceStatus(std::uint32_t status);

}  // namespace corvane
