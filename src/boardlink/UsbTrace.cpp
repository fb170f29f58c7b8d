/*
 * Wraps another UsbLibrary and logs its traffic: a traced call takes a time stamp, goes to the
 * inner library, hands its results back and then writes one line through writeLine, the one place
 * that touches the sink. Init also swaps the attach and detach handlers for logging ones, so lines
 * can come from the library's notification thread as well as from the caller's. A mutex guards the
 * sink, the failure flag and the report callback. The queries answered in the header pass straight
 * through without a line.
 */
#include "boardlink/UsbTrace.h"

#include <QFileDevice>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/TextRules.h"

namespace corvane {

namespace {

// QString::number ignores the locale, so no digit grouping gets into the trace.
QString number(std::uint32_t value) { return QString::number(value); }

QString idText(std::uint16_t id) { return QStringLiteral("0x") + Hex4(id); }

}  // namespace

QString TraceBytes(const std::uint8_t* data, std::uint32_t count) {
  QString text;
  if (data == nullptr) return text;
  // Two digits and a blank for each byte: 4 bytes reserve 12 characters and use 11.
  text.reserve(static_cast<qsizetype>(count) * 3);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += Hex2(data[i]);
  }
  return text;
}

QString TraceStatus(std::uint32_t status) {
  if (status == 0) return QStringLiteral("0");
  // toUpper works on the digits alone, so the prefix keeps its small x.
  return QStringLiteral("0x") + QString::number(status, 16).toUpper();
}

TracingUsbLibrary::TracingUsbLibrary(UsbLibrary& inner, QIODevice& sink, const Clock& clock)
    : inner_(inner), sink_(sink), clock_(clock), startMs_(clock.nowMs()) {}

std::int64_t TracingUsbLibrary::elapsedMs() const { return clock_.nowMs() - startMs_; }

// The stamp comes from the caller because a call is stamped at its start but written after its
// return. Lines therefore stand in order of completion and stamps can step back: an Init begun at
// 5 ms is written after an Attach stamped 9.
void TracingUsbLibrary::writeLine(std::int64_t ms, const QString& text) {
  const QByteArray line = (QString::number(ms) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
  std::lock_guard lock(mutex_);
  if (failed_) return;
  // A short write counts as a refusal, just as an error return does.
  bool written = sink_.write(line) == line.size();
  if (written) {
    // A file device may buffer the write and meet a full disk only when flushed, so the flush has
    // the last word. Other kinds of sink are not flushed here.
    if (auto* file = qobject_cast<QFileDevice*>(&sink_)) written = file->flush();
  }
  if (!written) {
    // Never cleared, which is what limits the report to one. The report runs with mutex_ held, and
    // the mutex is not recursive: the callback must not call failed(), setFailureReport() or a
    // traced library call on this object.
    failed_ = true;
    if (report_) report_(sink_.errorString());
  }
}

// Set this before the first traced call: a failure that has already happened is not reported again
// to a callback installed later.
void TracingUsbLibrary::setFailureReport(std::function<void(const QString& reason)> report) {
  std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

bool TracingUsbLibrary::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

// On success the QFile owns the descriptor and closes it, and `error` is left untouched.
bool OpenTraceFile(QFile& file, const QString& path, QString* error) {
  const auto refuse = [error](int code) {
    if (error) *error = QString::fromStdString(std::generic_category().message(code));
    return false;
  };
  if (path.isEmpty()) return refuse(ENOENT);
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK makes the open of a FIFO without a reader fail with ENXIO instead of waiting.
  // O_CLOEXEC keeps the descriptor out of programs started from this one.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return refuse(errno);
  // Once open, writes wait for a slow reader as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The QFile takes over the descriptor only if this open succeeds; otherwise it has to be closed
  // here or it would leak.
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

// The logging handlers capture `this`, so this object must outlive the inner library's use of
// them.
std::uint32_t TracingUsbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  // The notifications pass through here so that attach and detach show in the trace
  // in their place among the calls.
  UsbEventTable traced;
  // A handler the caller left out stays empty, so the inner library still sees it as missing.
  if (events.attach) {
    traced.attach = [this, attach = events.attach](UsbHandle device) {
      // Two lines bracket the handler. Calls it makes on the same thread, such as SetInterface,
      // are logged between them, and a first line without its second marks a handler that has not
      // returned.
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
  // The local handle gives the trace a value even when the caller passes a null `driver`.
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

// `len` is the size asked for, not the size moved: an IN of 25 bytes that brings 4 prints len=25
// and four data bytes. The data of an OUT line spans all `length` bytes, whatever count the
// library returns.
std::uint32_t TracingUsbLibrary::Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                                          std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) {
  const std::int64_t ms = elapsedMs();
  std::uint32_t done = 0;
  const std::uint32_t status = inner_.Transfer(device, pipe, read, buffer, length, &done, timeoutMs);
  if (bytesDone) *bytesDone = done;
  // OUT shows what was sent; IN what arrived, never more than the buffer holds.
  const std::uint32_t shown = read ? std::min(done, length) : length;
  writeLine(ms, QStringLiteral("%1 pipe=%2 len=%3 status=%4 data=%5")
                    .arg(read ? QStringLiteral("IN") : QStringLiteral("OUT"), number(pipe), number(length),
                         TraceStatus(status), TraceBytes(buffer, shown)));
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
