#include "measure/SampleLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "core/TextFileWriter.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"

namespace corvane {

namespace {

// OptMeasure's order: the operation codes of register 0, with 4 (unused by the chip)
// standing for the panel's proximity-minus-infrared measurement.
constexpr std::uint8_t kProxIrOperation = 4;
const char* const kOperationNames[8] = {"off", "als-once", "ir-once", "prox-once", "prox-ir", "als", "ir", "prox"};

}  // namespace

SampleSettings SampleSettingsOf(const Program& p, std::int32_t intervalMs) {
  SampleSettings s;
  const std::uint8_t control = p.tx.RegWriteShadow[regmap::kControlReg];
  s.operation = p.panel.ProxIrExternal
                    ? kProxIrOperation
                    : static_cast<std::uint8_t>(regmap::Operation.get(p.tx.RegWriteShadow[regmap::kOperationReg]));
  s.range = regmap::kLuxFullScale[static_cast<std::size_t>(regmap::Range.get(control))];
  s.bits = static_cast<std::int16_t>(regmap::kResolutionBits[static_cast<std::size_t>(regmap::Resolution.get(control))]);
  s.intervalMs = intervalMs;
  return s;
}

LoggedSample LoggedSampleOf(const Program& p, std::int64_t index, std::int64_t timeUs, double raw, double value,
                            SampleUnit unit, SampleStatus status, std::int32_t intervalMs) {
  LoggedSample s;
  s.index = index;
  s.timeUs = timeUs;
  s.raw = raw;
  s.value = value;
  s.unit = unit;
  s.status = status;
  const SampleSettings settings = SampleSettingsOf(p, intervalMs);
  s.operation = settings.operation;
  s.range = settings.range;
  s.bits = settings.bits;
  s.intervalMs = settings.intervalMs;
  const std::string& board = p.link.BoardPath;
  // A port path is digits, dashes and dots: nothing a CSV field would need quoted for.
  const std::size_t n = std::min(board.size(), s.board.size() - 1);
  std::copy_n(board.begin(), n, s.board.begin());
  return s;
}

QString SampleOperationName(std::uint8_t operation) {
  return QString::fromLatin1(kOperationNames[operation & 7]);
}

QString SampleLogHeader() {
  return QStringLiteral("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board");
}

QString SampleLogLine(const LoggedSample& s) {
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
      .arg(QString::number(s.index), MillisecondsText(s.timeUs), PlainText(s.raw), PlainText(s.value),
           SampleUnitName(s.unit), SampleStatusName(s.status), SampleOperationName(s.operation),
           QString::number(s.range), QString::number(s.bits))
      .arg(s.intervalMs) +
         QLatin1Char(',') + QString::fromLatin1(s.board.data());
}

QString JsonNumber(double value) { return std::isfinite(value) ? PlainText(value) : QStringLiteral("null"); }

QString SampleJsonLine(const LoggedSample& s) {
  QString line = QStringLiteral(
                     "{\"index\":%1,\"time_ms\":%2,\"raw_count\":%3,\"value\":%4,\"unit\":\"%5\",\"status\":\"%6\","
                     "\"operation\":\"%7\",\"range\":%8,\"bits\":%9,")
                     .arg(QString::number(s.index), MillisecondsText(s.timeUs), JsonNumber(s.raw), JsonNumber(s.value),
                          SampleUnitName(s.unit), SampleStatusName(s.status), SampleOperationName(s.operation),
                          QString::number(s.range), QString::number(s.bits));
  line += QStringLiteral("\"interval_ms\":%1").arg(s.intervalMs);
  // A port path is digits, dashes and dots: nothing JSON would need escaped.
  if (s.board[0] != 0) line += QStringLiteral(",\"board\":\"%1\"").arg(QString::fromLatin1(s.board.data()));
  return line + QLatin1Char('}');
}

std::unique_ptr<SampleLog> SampleLog::open(const QString& path, QString* error, Options options) {
  const int fd = OpenForAppending(path, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SampleLog>(new SampleLog(path, fd, options));
}

SampleLog::SampleLog(const QString& path, int fd, Options options)
    : path_(path), fd_(fd), ring_(std::max<std::size_t>(options.capacity, 1)) {
  struct stat st {};
  needsHeader_ = ::fstat(fd_, &st) != 0 || st.st_size == 0;
  writer_ = std::thread([this] { run(); });
}

SampleLog::~SampleLog() { close(); }

void SampleLog::take(const LoggedSample& sample) {
  ++taken_;
  if (failure_.load(std::memory_order_relaxed) != 0) {
    poll();
    return;
  }
  bool wakeWriter = false;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    if (count_ == ring_.size()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
    } else {
      ring_[(head_ + count_) % ring_.size()] = sample;
      ++count_;
      // Half full: the writer need not wait for its next round.
      wakeWriter = count_ == ring_.size() / 2;
    }
  }
  if (wakeWriter) wake_.notify_one();
}

QString SampleLog::failureMessage() {
  const int code = failure_.load();
  if (code == 0 || reported_) return {};
  reported_ = true;
  return QStringLiteral("Logging every sample stopped: %1. %2 rows were written to it.")
      .arg(FileFailure(path_, code))
      .arg(written_.load());
}

bool SampleLog::poll() {
  if (failure_.load() == 0) return false;
  const QString message = failureMessage();
  if (!message.isEmpty() && stopped) stopped(message);
  return true;
}

void SampleLog::stallWriter(bool stalled) {
  {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
  }
  wake_.notify_one();
}

QString SampleLog::close() {
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    writer_.join();
  }
  if (fd_ >= 0) {
    struct stat st {};
    // A regular file's rows are on the disk before the log counts as closed.
    if (failure_.load() == 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fdatasync(fd_) != 0 &&
        errno != EINVAL && errno != ENOTSUP)
      failure_.store(errno);
    if (::close(fd_) != 0 && errno != EINTR && failure_.load() == 0) failure_.store(errno);
    fd_ = -1;
  }
  return failureMessage();
}

void SampleLog::run() {
  if (needsHeader_) {
    QByteArray header = SampleLogHeader().toUtf8();
    header.append("\r\n", 2);
    std::int64_t complete = 0;
    if (!writeBytes(header, &complete, {})) return;
  }
  // Rows go out in batches of at most kBatch: the writer's own memory stays the same
  // small size however far behind a stalled disk has left it.
  constexpr std::size_t kBatch = 1024;
  std::vector<LoggedSample> batch;
  batch.reserve(kBatch);
  bool more = false;  // rows were left in the queue: no wait before the next batch
  for (;;) {
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      if (!more)
        wake_.wait_for(lock, kFlushEvery, [&] { return closing_ || (!stalled_ && count_ >= ring_.size() / 2); });
      if (stalled_ && !closing_) {
        more = false;
        continue;
      }
      for (; count_ > 0 && batch.size() < kBatch; --count_) {
        batch.push_back(ring_[head_]);
        head_ = (head_ + 1) % ring_.size();
      }
      more = count_ > 0;
      last = closing_ && !more;
    }
    if (!batch.empty() && !writeRows(batch)) return;
    batch.clear();
    if (last) return;
  }
}

bool SampleLog::writeRows(const std::vector<LoggedSample>& rows) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(rows.size()) * 64);
  std::vector<qsizetype> ends;
  ends.reserve(rows.size());
  for (const LoggedSample& row : rows) {
    bytes += SampleLogLine(row).toUtf8();
    bytes.append("\r\n", 2);
    ends.push_back(bytes.size());
  }
  std::int64_t complete = 0;
  const bool ok = writeBytes(bytes, &complete, ends);
  written_.fetch_add(complete);
  return ok;
}

// Writes every byte; on a failure keeps the system's reason and counts in `complete`
// the rows (by their `ends`) that reached the file whole.
bool SampleLog::writeBytes(const QByteArray& bytes, std::int64_t* complete, const std::vector<qsizetype>& ends) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failure_.store(n < 0 ? errno : EIO);
      break;
    }
  }
  *complete = static_cast<std::int64_t>(std::upper_bound(ends.begin(), ends.end(), done) - ends.begin());
  if (done == bytes.size()) return true;
  // A row cut short by the failure is taken back where the file allows it, so the log
  // ends with a whole row.
  const qsizetype whole = *complete > 0 ? ends[static_cast<std::size_t>(*complete - 1)] : 0;
  struct stat st {};
  if (done > whole && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= done - whole &&
      ::ftruncate(fd_, st.st_size - (done - whole)) != 0)
    return false;  // the cut row stays: the failure is reported all the same
  return false;
}

}  // namespace corvane
