/*
 * Wraps a USB library and writes a text line for each call and notification passing through,
 * without changing results. Each call takes its time first, is forwarded, and is written once it
 * has returned. An attach during Init therefore stands above the Init line, though Init's time is
 * the earlier one. Calls and notifications may come from different threads, so writeLine holds a
 * lock while it writes. The first failed write ends the trace and is reported once, while the USB
 * calls carry on as before.
 */
#include "boardlink/UsbTrace.h"

#include <QFileDevice>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/TextFileWriter.h"
#include "core/TextRules.h"

namespace corvane {

namespace {

QString number(std::uint32_t value) { return QString::number(value); }

QString idText(std::uint16_t id) { return QStringLiteral("0x") + Hex4(id); }

}  // namespace

QString TraceBytes(const std::uint8_t* data, std::uint32_t count) {
  QString text;
  if (data == nullptr) return text;
  // Two digits and a space for each byte, so the text is built without growing step by step.
  text.reserve(static_cast<qsizetype>(count) * 3);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += Hex2(data[i]);
  }
  return text;
}

// Success is a bare 0 and other codes are hexadecimal: 26 becomes 0x1A.
QString TraceStatus(std::uint32_t status) {
  if (status == 0) return QStringLiteral("0");
  return QStringLiteral("0x") + QString::number(status, 16).toUpper();
}

TracingUsbLibrary::TracingUsbLibrary(UsbLibrary& inner, QIODevice& sink, const Clock& clock)
    : inner_(inner), sink_(sink), clock_(clock), startMs_(clock.nowMs()) {}

std::int64_t TracingUsbLibrary::elapsedMs() const { return clock_.nowMs() - startMs_; }

namespace {

// Writes the whole line to the file's descriptor, going on after a write that took only
// part of it. The errno of a failure, 0 when all went out; a regular file is cut back
// to where the line began, so the trace ends on a whole line.
int WriteWholeLine(int fd, const QByteArray& line) {
  // Gives -1 on something that cannot seek, such as a pipe; a partial line is then left as it is.
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  qsizetype done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.constData() + done, static_cast<std::size_t>(line.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    // Interrupted by a signal before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as EIO; otherwise this loop could
    // spin forever.
    const int code = n < 0 ? errno : EIO;
    if (done > 0 && start >= 0) {
      struct stat st {};
      // If 12 bytes of a 40-byte line went out before the disk filled, those 12 are removed.
      // Truncating does not move the file offset, so it is set back separately.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
    }
    return code;
  }
  return 0;
}

}  // namespace

void TracingUsbLibrary::writeLine(std::int64_t ms, const QString& text) {
  const QByteArray line = (QString::number(ms) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
  // Covers the write as well as the failure flag, so lines from two threads cannot mix. The line
  // is built before the lock is taken, which keeps the wait short.
  std::lock_guard lock(mutex_);
  if (failed_) return;
  QString reason;
  auto* file = qobject_cast<QFileDevice*>(&sink_);
  // An open file is written through its descriptor, which gives the exact errno and allows the cut
  // back. Other sinks go through QIODevice, where a short write counts as a failure.
  if (file && file->handle() >= 0) {
    if (const int code = WriteWholeLine(file->handle(), line); code != 0)
      reason = QString::fromStdString(std::generic_category().message(code));
  } else if (sink_.write(line) != line.size()) {
    reason = sink_.errorString();
  }
  if (!reason.isEmpty()) {
    // Set before the report, and tested at the top, so later lines are dropped and the report
    // cannot repeat.
    failed_ = true;
    // Runs with the lock held, on whichever thread was writing the line, so it must be brief and
    // must not call back into this object.
    if (report_) report_(reason);
  }
}

// Takes the lock because another thread may be writing a line. A failure that happened earlier is
// not reported again to a new callback; failed() tells of it.
void TracingUsbLibrary::setFailureReport(std::function<void(const QString& reason)> report) {
  std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

bool TracingUsbLibrary::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool OpenTraceFile(QFile& file, const QString& path, QString* error) {
  QString reason;
  const int fd = OpenKeptOutput(path, false, &reason);
  if (fd < 0) {
    if (error) *error = reason;
    return false;
  }
  // Once open succeeds, the file owns the descriptor and closes it; if it fails, the descriptor
  // must be closed here. Unbuffered, because writeLine goes straight to the descriptor and must
  // not overtake data held in QFile.
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error) *error = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

std::uint32_t TracingUsbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  // The notifications pass through here so that attach and detach show in the trace
  // in their place among the calls.
  UsbEventTable traced;
  // Wrapped only when the caller gave a handler, so the inner library still sees an empty one
  // where there was none. The wrappers capture this object, which must therefore outlive the
  // notifications.
  if (events.attach) {
    traced.attach = [this, attach = events.attach](UsbHandle device) {
      // Written before the handler runs and again after it, so calls the handler makes, such as
      // SetInterface, appear between the two lines.
      writeLine(elapsedMs(), QStringLiteral("Attach device=") + number(device));
      const bool accepted = attach(device);
      writeLine(elapsedMs(), QStringLiteral("Attach device=%1 accepted=%2").arg(number(device), number(accepted ? 1 : 0)));
      return accepted;
    };
  }
  if (events.detach) {
    traced.detach = [this, detach = events.detach](UsbHandle device) {
      writeLine(elapsedMs(), QStringLiteral("Detach device=") + number(device));
      detach(device);
    };
  }
  const std::int64_t ms = elapsedMs();
  // A local result lets the handle be traced even when the caller passes no pointer; it stays 0 if
  // the inner call does not set it.
  UsbHandle handle = 0;
  const std::uint32_t status = inner_.Init(&handle, match, traced);
  if (driver) *driver = handle;
  writeLine(ms, QStringLiteral("Init status=%1 vendor=%2 product=%3 driver=%4")
                    .arg(TraceStatus(status), idText(match.vendorId), idText(match.productId), number(handle)));
  return status;
}

std::uint32_t TracingUsbLibrary::SetInterface(UsbHandle device, std::uint32_t interfaceNum,
                                              std::uint32_t alternateSetting) {
  const std::int64_t ms = elapsedMs();
  const std::uint32_t status = inner_.SetInterface(device, interfaceNum, alternateSetting);
  writeLine(ms, QStringLiteral("SetInterface status=%1 device=%2 interface=%3 alt=%4")
                    .arg(TraceStatus(status), number(device), number(interfaceNum), number(alternateSetting)));
  return status;
}

std::uint32_t TracingUsbLibrary::GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) {
  const std::int64_t ms = elapsedMs();
  UsbHandle info = 0;
  const std::uint32_t status = inner_.GetDeviceInfo(device, &info);
  if (deviceInfo) *deviceInfo = info;
  writeLine(ms, QStringLiteral("GetDeviceInfo status=%1 device=%2 info=%3")
                    .arg(TraceStatus(status), number(device), number(info)));
  return status;
}

void TracingUsbLibrary::PutDeviceInfo(UsbHandle deviceInfo) {
  const std::int64_t ms = elapsedMs();
  inner_.PutDeviceInfo(deviceInfo);
  writeLine(ms, QStringLiteral("PutDeviceInfo info=") + number(deviceInfo));
}

std::uint32_t TracingUsbLibrary::Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                                          std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) {
  const std::int64_t ms = elapsedMs();
  std::uint32_t done = 0;
  const std::uint32_t status = inner_.Transfer(device, pipe, read, buffer, length, &done, timeoutMs);
  if (bytesDone) *bytesDone = done;
  // OUT shows what was sent; IN what arrived, never more than the buffer holds.
  const std::uint32_t shown = read ? std::min(done, length) : length;
  // The length asked, then what the call says it moved.
  writeLine(ms, QStringLiteral("%1 pipe=%2 len=%3 status=%4 moved=%5 data=%6")
                    .arg(read ? QStringLiteral("IN") : QStringLiteral("OUT"), number(pipe), number(length),
                         TraceStatus(status), number(done), TraceBytes(buffer, shown)));
  return status;
}

std::uint32_t TracingUsbLibrary::ResetDevice(UsbHandle device) {
  const std::int64_t ms = elapsedMs();
  const std::uint32_t status = inner_.ResetDevice(device);
  writeLine(ms, QStringLiteral("ResetDevice status=%1 device=%2").arg(TraceStatus(status), number(device)));
  return status;
}

std::uint32_t TracingUsbLibrary::ResetPipe(UsbHandle device, std::uint32_t pipe) {
  const std::int64_t ms = elapsedMs();
  const std::uint32_t status = inner_.ResetPipe(device, pipe);
  writeLine(ms, QStringLiteral("ResetPipe status=%1 device=%2 pipe=%3")
                    .arg(TraceStatus(status), number(device), number(pipe)));
  return status;
}

std::uint32_t TracingUsbLibrary::Uninit(UsbHandle driver) {
  const std::int64_t ms = elapsedMs();
  const std::uint32_t status = inner_.Uninit(driver);
  writeLine(ms, QStringLiteral("Uninit status=%1 driver=%2").arg(TraceStatus(status), number(driver)));
  return status;
}

}  // namespace corvane
