#include "measure/SampleLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "core/TextFileWriter.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"

namespace corvane {

namespace {

// The index of a queue entry that stands for a line of text, not a row.
constexpr std::int64_t kTextEntry = -1;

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

namespace {

bool PlainSerialCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string SerialForOutputs(const std::string& serial) {
  std::string out = serial;
  for (char& c : out)
    if (!PlainSerialCharacter(c)) c = '_';
  return out;
}

LoggedSample LoggedSampleOf(const Program& p, std::int64_t index, std::int64_t timeUs, double raw, double value,
                            SampleUnit unit, SampleStatus status, std::int32_t intervalMs, std::int64_t utcMs) {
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
  s.utcMs = utcMs;
  const QString& chip = p.shell.DeviceType;
  for (qsizetype i = 0; i < chip.size() && i + 1 < static_cast<qsizetype>(s.chip.size()); ++i)
    s.chip[static_cast<std::size_t>(i)] = chip[i].toLatin1();
  const std::string& serial = p.link.BoardSerial;
  for (std::size_t i = 0; i < serial.size() && i + 1 < s.serial.size(); ++i)
    s.serial[i] = PlainSerialCharacter(serial[i]) ? serial[i] : '_';
  return s;
}

QString SampleOperationName(std::uint8_t operation) {
  return QString::fromLatin1(kOperationNames[operation & 7]);
}

QString SampleLogHeader() {
  return QStringLiteral("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial");
}

QString SampleLogLine(const LoggedSample& s) {
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
      .arg(QString::number(s.index), MillisecondsText(s.timeUs), PlainText(s.raw), PlainText(s.value),
           SampleUnitName(s.unit), SampleStatusName(s.status), SampleOperationName(s.operation),
           QString::number(s.range), QString::number(s.bits))
      .arg(s.intervalMs) +
         QStringLiteral(",%1,%2,%3,%4")
             .arg(QString::fromLatin1(s.board.data()), UtcText(s.utcMs), QString::fromLatin1(s.chip.data()),
                  QString::fromLatin1(s.serial.data()));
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
  // A chip type and a serial number as written are letters, digits, '-', '.' and '_'.
  line += QStringLiteral(",\"utc\":\"%1\",\"chip\":\"%2\",\"serial\":\"%3\"")
              .arg(UtcText(s.utcMs), QString::fromLatin1(s.chip.data()), QString::fromLatin1(s.serial.data()));
  return line + QLatin1Char('}');
}

struct SampleLog::Shared {
  explicit Shared(int file, std::size_t capacity) : fd(file), ring(std::max<std::size_t>(capacity, 1)) {}

  int fd;
  std::vector<int> columns;  // the file's columns among the row's fields; empty: all of them
  bool owned = true;      // closed by the writer at its end
  bool jsonLines = false;
  std::function<void(int code)> failed;  // the writer's failure, on its thread
  bool needsHeader = false;
  bool waitable = false;  // a pipe, FIFO, socket or device: written without blocking, polled
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finishedWake;
  std::vector<LoggedSample> ring;
  // Lines queued between rows (takeText): a row whose index is kTextEntry stands for the
  // next of them.
  std::deque<QByteArray> texts;
  std::size_t head = 0, count = 0;
  bool closing = false;
  bool stalled = false;
  bool started = false;  // everything the writer reads is set
  bool finished = false;  // the writer has returned (and closed the file)
  std::atomic<bool> abandoned{false};  // given up: the writer stops at its next look
  std::atomic<std::int64_t> written{0};
  std::atomic<std::int64_t> dropped{0};
  std::atomic<int> failure{0};  // errno of the failure that stopped the writer
  // Steady time (ns) of the writer's last progress: a write that took bytes, or a look
  // that found nothing to write.
  std::atomic<std::int64_t> progressNs{0};

  static std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void noteProgress() { progressNs.store(nowNs()); }

  void run();
  bool writeRows(const std::vector<LoggedSample>& rows, std::deque<QByteArray>& lines);
  bool writeBytes(const QByteArray& bytes, std::int64_t* complete, const std::vector<qsizetype>& ends);
  void finish();
};

namespace {

// The headers the log has had, oldest first; the last is SampleLogHeader(). Columns are
// only ever added, so an earlier log goes on with the columns it has.
const QStringList& SampleLogHeaders() {
  static const QStringList headers{
      QStringLiteral("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms"),
      QStringLiteral("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board"),
      SampleLogHeader(),
  };
  return headers;
}

// Writes all of `bytes` at the end of a regular file; the errno of a failure, 0 when
// all went.
int AppendAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0)
      done += n;
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return n < 0 ? errno : EIO;
  }
  return 0;
}

// The file behind the log's descriptor (opened for writing only), opened to read.
struct Reader {
  int fd;
  explicit Reader(int written)
      : fd(::open(("/proc/self/fd/" + QByteArray::number(written)).constData(), O_RDONLY | O_CLOEXEC)) {}
  ~Reader() {
    if (fd >= 0) ::close(fd);
  }
};

// The file's first line (without its line end), as much of it as a header can be.
QByteArray FirstLine(int fd) {
  QByteArray head(512, Qt::Uninitialized);
  const ssize_t n = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
  head.resize(std::max<qsizetype>(0, n));
  const qsizetype end = head.indexOf('\n');
  if (end >= 0) head.truncate(end);
  if (head.endsWith('\r')) head.chop(1);
  return head;
}

// Holds another program's log set-up off while this one checks and writes the header.
struct ExclusiveLock {
  int fd;
  explicit ExclusiveLock(int f) : fd(f) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ExclusiveLock() { ::flock(fd, LOCK_UN); }
};

// A regular file's start and end made ready for the rows: a header on an empty file,
// a line end after a last row cut short (which stays as it was). The file's columns
// among the row's fields when it is of an earlier layout, with the note that says so.
// False with the reason when the file is not a sample log or cannot take the start.
bool PrepareLogFile(const QString& path, int fd, std::vector<int>* columns, QString* note, QString* error) {
  // Two programs that create the log at once write one header between them: the check
  // and the header are one step under the lock; rows go with O_APPEND.
  const ExclusiveLock lock(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = FileFailure(path, errno);
    return false;
  }
  QByteArray start;
  if (st.st_size == 0) {
    start = SampleLogHeader().toUtf8() + "\r\n";
  } else {
    const Reader reader(fd);
    if (reader.fd < 0) {
      *error = FileFailure(path, errno);
      return false;
    }
    const QString first = QString::fromUtf8(FirstLine(reader.fd));
    const qsizetype layout = SampleLogHeaders().indexOf(first);
    if (layout < 0) {
      *error = QStringLiteral("%1: its first line \"%2\" is not a sample log header, so rows of the log would not fit it")
                   .arg(path, first.left(120));
      return false;
    }
    if (layout + 1 < SampleLogHeaders().size()) {
      const QStringList now = SampleLogHeader().split(QLatin1Char(','));
      QStringList left = now;
      for (const QString& name : first.split(QLatin1Char(','))) {
        columns->push_back(static_cast<int>(now.indexOf(name)));
        left.removeOne(name);
      }
      *note = QStringLiteral("%1 is a sample log of an earlier layout: its rows go on in that layout, without the "
                             "columns %2.")
                  .arg(path, left.join(QLatin1Char(',')));
    }
    char last = '\n';
    if (::pread(reader.fd, &last, 1, st.st_size - 1) == 1 && last != '\n') start = "\r\n";
  }
  if (const int code = AppendAll(fd, start); code != 0) {
    (void)::ftruncate(fd, st.st_size);
    *error = FileFailure(path, code);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SampleLog> SampleLog::open(const QString& path, QString* error, Options options) {
  const int fd = OpenForAppending(path, error);
  if (fd < 0) return nullptr;
  std::vector<int> columns;
  QString note, reason;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !PrepareLogFile(path, fd, &columns, &note, &reason)) {
    if (error) *error = reason;
    ::close(fd);
    return nullptr;
  }
  auto log = std::unique_ptr<SampleLog>(new SampleLog(path, fd, options, true, std::move(columns)));
  log->layoutNote_ = note;
  return log;
}

std::unique_ptr<SampleLog> SampleLog::attach(int fd, const QString& name, Options options,
                                             std::function<void(int code)> failed) {
  auto log = std::unique_ptr<SampleLog>(new SampleLog(name, fd, options, false, {}));
  log->shared_->failed = std::move(failed);
  {
    std::lock_guard lock(log->shared_->mutex);
    log->shared_->started = true;
  }
  log->shared_->wake.notify_one();
  return log;
}

SampleLog::SampleLog(const QString& path, int fd, Options options, bool owned, std::vector<int> columns)
    : path_(path), options_(options), shared_(std::make_shared<Shared>(fd, options.capacity)) {
  shared_->columns = std::move(columns);
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  shared_->owned = owned;
  shared_->jsonLines = options.jsonLines;
  shared_->started = owned;
  shared_->needsHeader = owned && (!known || st.st_size == 0);
  // A file of the program's own is polled when slow; another's (a terminal) keeps its mode.
  shared_->waitable = owned && known && !S_ISREG(st.st_mode);
  if (shared_->waitable) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  shared_->noteProgress();
  writer_ = std::thread([shared = shared_] { shared->run(); });
}

SampleLog::~SampleLog() { close(); }

bool SampleLog::isStopped() const { return shared_->failure.load() != 0; }
std::int64_t SampleLog::rowsWritten() const { return shared_->written.load(); }
std::int64_t SampleLog::rowsDropped() const { return shared_->dropped.load(); }

void SampleLog::takeText(const QString& line) {
  Shared& s = *shared_;
  if (s.failure.load(std::memory_order_relaxed) != 0) return;
  LoggedSample marker;
  marker.index = kTextEntry;
  {
    std::lock_guard lock(s.mutex);
    if (s.closing || s.count == s.ring.size()) return;
    s.ring[(s.head + s.count) % s.ring.size()] = marker;
    ++s.count;
    s.texts.push_back(line.toUtf8() + (s.jsonLines ? QByteArray("\n") : QByteArray("\r\n")));
  }
}

void SampleLog::take(const LoggedSample& sample) {
  ++taken_;
  Shared& s = *shared_;
  if (s.failure.load(std::memory_order_relaxed) != 0 || giveUpIfStalled(options_.giveUpAfter)) {
    poll();
    return;
  }
  bool wakeWriter = false;
  {
    std::lock_guard lock(s.mutex);
    if (s.closing) return;
    if (s.count == s.ring.size()) {
      s.dropped.fetch_add(1, std::memory_order_relaxed);
    } else {
      s.ring[(s.head + s.count) % s.ring.size()] = sample;
      ++s.count;
      // Half full: the writer need not wait for its next round.
      wakeWriter = s.count == s.ring.size() / 2;
    }
  }
  if (wakeWriter) s.wake.notify_one();
}

bool SampleLog::giveUpIfStalled(std::chrono::milliseconds after) {
  Shared& s = *shared_;
  if (s.abandoned.load()) return true;
  if (Shared::nowNs() - s.progressNs.load() < std::chrono::duration_cast<std::chrono::nanoseconds>(after).count())
    return false;
  {
    std::lock_guard lock(s.mutex);
    if (s.finished) return false;
  }
  s.abandoned.store(true);
  int none = 0;
  s.failure.compare_exchange_strong(none, ETIMEDOUT);
  s.wake.notify_one();
  return true;
}

QString SampleLog::failureMessage() {
  Shared& s = *shared_;
  const int code = s.failure.load();
  if (code == 0 || reported_) return {};
  reported_ = true;
  if (s.abandoned.load())
    return (s.owned ? QStringLiteral("The sample log %1 stopped accepting data: %2 rows written, %3 not.")
                    : QStringLiteral("%1 stopped accepting data: %2 rows written, %3 not."))
        .arg(path_)
        .arg(s.written.load())
        .arg(std::max<std::int64_t>(0, taken_ - s.written.load()));
  // The file's owner says its own failures.
  if (!s.owned) return {};
  return QStringLiteral("Logging every sample stopped: %1. %2 rows were written to it.")
      .arg(FileFailure(path_, code))
      .arg(s.written.load());
}

bool SampleLog::poll() {
  if (shared_->failure.load() == 0) return false;
  const QString message = failureMessage();
  if (!message.isEmpty() && stopped) stopped(message);
  return true;
}

void SampleLog::stallWriter(bool stalled) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stalled = stalled;
  }
  shared_->wake.notify_one();
}

QString SampleLog::close() {
  if (writer_.joinable()) {
    Shared& s = *shared_;
    {
      std::lock_guard lock(s.mutex);
      s.closing = true;
    }
    s.wake.notify_one();
    // The rows still queued get the give-up time at most (kLongestClose for a file
    // that is never given up while it runs); a stop request leaves them less.
    const auto longest = std::min<std::chrono::milliseconds>(options_.giveUpAfter, kLongestClose);
    const auto start = std::chrono::steady_clock::now();
    bool finished = false;
    for (;;) {
      std::unique_lock lock(s.mutex);
      if (s.finishedWake.wait_for(lock, std::chrono::milliseconds(50), [&] { return s.finished; })) {
        finished = true;
        break;
      }
      lock.unlock();
      const bool hurried = options_.stopRequest && options_.stopRequest->load() != 0;
      const auto bound = hurried ? std::min(kHurriedClose, longest) : longest;
      if (giveUpIfStalled(bound) || std::chrono::steady_clock::now() - start >= bound) {
        giveUpIfStalled(std::chrono::milliseconds(0));
        break;
      }
    }
    if (!finished) {
      // A writer polling its file sees the give-up within a round.
      std::unique_lock lock(s.mutex);
      finished = s.finishedWake.wait_for(lock, 2 * kFlushEvery, [&] { return s.finished; });
    }
    if (finished)
      writer_.join();
    else
      writer_.detach();  // stuck in the system: it closes the file if it ever returns
  }
  return failureMessage();
}

void SampleLog::Shared::finish() {
  if (!abandoned.load()) {
    struct stat st {};
    // A regular file's rows are on the disk before the log counts as closed.
    if (failure.load() == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fdatasync(fd) != 0 &&
        errno != EINVAL && errno != ENOTSUP)
      failure.store(errno);
  }
  if (owned && ::close(fd) != 0 && errno != EINTR && failure.load() == 0) failure.store(errno);
  fd = -1;
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  finishedWake.notify_all();
}

void SampleLog::Shared::run() {
  {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return started; });
  }
  if (needsHeader) {
    QByteArray header = SampleLogHeader().toUtf8();
    header.append("\r\n", 2);
    std::int64_t complete = 0;
    if (!writeBytes(header, &complete, {})) return finish();
  }
  // Rows go out in batches of at most kBatch: the writer's own memory stays the same
  // small size however far behind a stalled disk has left it.
  constexpr std::size_t kBatch = 1024;
  std::vector<LoggedSample> batch;
  batch.reserve(kBatch);
  std::deque<QByteArray> lines;  // the texts of the batch's text entries, in order
  bool more = false;  // rows were left in the queue: no wait before the next batch
  for (;;) {
    bool last = false;
    {
      std::unique_lock lock(mutex);
      if (!more)
        wake.wait_for(lock, kFlushEvery,
                      [&] { return closing || abandoned.load() || (!stalled && count >= ring.size() / 2); });
      if (abandoned.load()) break;
      if (stalled && !closing) {
        more = false;
        continue;
      }
      if (count == 0) noteProgress();
      for (; count > 0 && batch.size() < kBatch; --count) {
        batch.push_back(ring[head]);
        if (ring[head].index == kTextEntry && !texts.empty()) {
          lines.push_back(std::move(texts.front()));
          texts.pop_front();
        }
        head = (head + 1) % ring.size();
      }
      more = count > 0;
      last = closing && !more;
    }
    if (!batch.empty() && !writeRows(batch, lines)) break;
    batch.clear();
    if (last) break;
  }
  finish();
}

bool SampleLog::Shared::writeRows(const std::vector<LoggedSample>& rows, std::deque<QByteArray>& lines) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(rows.size()) * 64);
  std::vector<qsizetype> ends;
  ends.reserve(rows.size());
  for (const LoggedSample& row : rows) {
    if (row.index == kTextEntry) {
      // Not a row: it is not counted among them.
      if (!lines.empty()) {
        bytes += lines.front();
        lines.pop_front();
      }
      continue;
    }
    if (jsonLines) {
      bytes += SampleJsonLine(row).toUtf8();
      bytes.append('\n');
    } else if (columns.empty()) {
      bytes += SampleLogLine(row).toUtf8();
      bytes.append("\r\n", 2);
    } else {
      const QStringList fields = SampleLogLine(row).split(QLatin1Char(','));
      QStringList kept;
      for (const int column : columns) kept << fields.value(column);
      bytes += kept.join(QLatin1Char(',')).toUtf8();
      bytes.append("\r\n", 2);
    }
    ends.push_back(bytes.size());
  }
  std::int64_t complete = 0;
  return writeBytes(bytes, &complete, ends);
}

// Writes every byte; counts in `complete` and `written`, as they go out, the rows (by
// their `ends`) that reached the file whole, and on a failure keeps the system's
// reason. A file that would make the writer wait (a pipe nobody reads) is waited for in
// rounds, so a give-up is seen.
bool SampleLog::Shared::writeBytes(const QByteArray& bytes, std::int64_t* complete, const std::vector<qsizetype>& ends) {
  qsizetype done = 0;
  *complete = 0;
  while (done < bytes.size() && !abandoned.load()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
      const auto whole = static_cast<std::int64_t>(std::upper_bound(ends.begin(), ends.end(), done) - ends.begin());
      written.fetch_add(whole - *complete);
      *complete = whole;
      noteProgress();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitable) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, static_cast<int>(kFlushEvery.count()));
    } else {
      failure.store(n < 0 ? errno : EIO);
      if (failed) failed(failure.load());
      break;
    }
  }
  if (done == bytes.size()) return true;
  // A row cut short by the failure is taken back where the file allows it, so the log
  // ends with a whole row.
  const qsizetype whole = *complete > 0 ? ends[static_cast<std::size_t>(*complete - 1)] : 0;
  struct stat st {};
  if (done > whole && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= done - whole &&
      ::ftruncate(fd, st.st_size - (done - whole)) != 0)
    return false;  // the cut row stays: the failure is reported all the same
  return false;
}

}  // namespace corvane
