/*
 * Spreads a run's samples over successive log files, starting a new one when a time period ends or
 * a size limit would be passed. open must come before the first take, since take discards samples
 * while no file is open. Each take decides on rotation first and then hands the sample to the
 * current file. Messages go out through say_, and whole_ remembers across files whether the run
 * was logged without loss.
 */
#include "measure/RotatingLog.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace corvane {

std::optional<LogRotation> ParseLogRotation(const QString& text) {
  // At most nine digits keep the products within 64 bits. 10m gives 600000 ms and 5mb gives
  // 5000000 bytes; only one of the two limits is set.
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(s|m|h|kb|mb|gb)$"));
  const auto match = form.match(text.trimmed().toLower());
  if (!match.hasMatch()) return std::nullopt;
  const std::int64_t n = match.captured(1).toLongLong();
  if (n <= 0) return std::nullopt;
  const QString unit = match.captured(2);
  LogRotation r;
  if (unit == QLatin1String("s")) r.everyMs = n * 1000;
  else if (unit == QLatin1String("m")) r.everyMs = n * 60000;
  else if (unit == QLatin1String("h")) r.everyMs = n * 3600000;
  else if (unit == QLatin1String("kb")) r.atBytes = n * 1000;
  else if (unit == QLatin1String("mb")) r.atBytes = n * 1000 * 1000;
  else r.atBytes = n * 1000 * 1000 * 1000;
  return r;
}

QString LogFileName(const QString& pattern, const QString& board, const QString& serial, const QDateTime& at) {
  QString name = pattern;
  name.replace(QStringLiteral("{board}"), board.isEmpty() ? QStringLiteral("board") : board);
  name.replace(QStringLiteral("{serial}"), serial.isEmpty() ? QStringLiteral("no-serial") : serial);
  name.replace(QStringLiteral("{date}"), at.toString(QStringLiteral("yyyy-MM-dd")));
  name.replace(QStringLiteral("{time}"), at.toString(QStringLiteral("HHmmss")));
  return name;
}

RotatingLog::RotatingLog(QString pattern, QString board, QString serial, QDateTime startedAt, LogRotation rotation,
                         SampleLog::Options options, std::function<void(const QString&)> say)
    : pattern_(std::move(pattern)),
      board_(std::move(board)),
      serial_(std::move(serial)),
      startedAt_(std::move(startedAt)),
      rotation_(rotation),
      options_(options),
      say_(std::move(say)) {}

// A file still open is finished here, which may call say_, so whatever that callback uses must
// outlive this object. Closing again after close does nothing more.
RotatingLog::~RotatingLog() { close(); }

bool RotatingLog::open() { return openFor(0); }

bool RotatingLog::openFor(std::int64_t timeUs) {
  QString name = LogFileName(pattern_, board_, serial_, startedAt_.addMSecs(timeUs / 1000));
  // Two files of one run never share a name: the later one is numbered.
  if (used_.contains(name)) {
    const QFileInfo info(name);
    // The number goes before the complete suffix: run.csv is followed by run-2.csv, then
    // run-3.csv.
    const QString stem = info.completeSuffix().isEmpty() ? name : name.left(name.size() - info.completeSuffix().size() - 1);
    const QString suffix = info.completeSuffix().isEmpty() ? QString() : QLatin1Char('.') + info.completeSuffix();
    for (int n = 2;; ++n) {
      const QString numbered = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
      if (!used_.contains(numbered)) {
        name = numbered;
        break;
      }
    }
  }
  // Recorded before opening, so a name counts as used even when its file fails to open.
  used_ << name;
  QString error;
  log_ = SampleLog::open(name, &error, options_);
  if (!log_) {
    say_(QStringLiteral("Cannot log every sample: ") + error);
    whole_ = false;
    return false;
  }
  log_->stopped = say_;
  if (!log_->layoutNote().isEmpty()) say_(log_->layoutNote());
  ++files_;
  // What the file holds already (its header, or an earlier run's rows) counts to its size.
  bytes_ = QFileInfo(name).size();
  rowsInFile_ = 0;
  return true;
}

void RotatingLog::take(const LoggedSample& sample) {
  // Subtracting 1 puts a sample exactly on a boundary into the period it ends: with one-minute
  // files, 60000000 us is in period 0 and 60000001 us in period 1.
  const std::int64_t period = rotation_.everyMs > 0 && sample.timeUs > 0 ? (sample.timeUs - 1) / (rotation_.everyMs * 1000) : 0;
  std::int64_t rowBytes = 0;
  if (rotation_.atBytes > 0) rowBytes = SampleLogLine(sample).toUtf8().size() + 2;
  const bool newPeriod = period_ >= 0 && period != period_;
  // A file takes at least one row before it can be full, so a row larger than the limit does not
  // cause endless rotation. Reaching the limit exactly is still allowed.
  const bool full = rotation_.atBytes > 0 && rowsInFile_ > 0 && bytes_ + rowBytes > rotation_.atBytes;
  period_ = period;
  if ((newPeriod || full) && log_) {
    // The file ends whole before the next one opens.
    closeCurrent();
    // Timed files are named by their period's start, not by the first sample: period 3 of one
    // minute gives the start time plus 180 s. Periods without samples get no file.
    openFor(rotation_.everyMs > 0 ? period * rotation_.everyMs * 1000 : sample.timeUs);
  }
  // After a failed opening the remaining samples are dropped, as the rotation above also needs an
  // open file.
  if (!log_) return;
  bytes_ += rowBytes;
  ++rowsInFile_;
  log_->take(sample);
}

bool RotatingLog::closeCurrent() {
  if (!log_) return whole_;
  const QString failure = log_->close();
  if (!failure.isEmpty()) say_(failure);
  if (log_->rowsDropped() > 0)
    say_(QStringLiteral("The sample log %1 dropped %2 of %3 rows: the disk did not keep up.")
             .arg(log_->path())
             .arg(log_->rowsDropped())
             .arg(log_->rowsTaken()));
  // One file that stopped or dropped rows makes the result false for the whole run. The log is
  // asked before reset destroys it.
  whole_ = whole_ && !log_->isStopped() && log_->rowsDropped() == 0;
  log_.reset();
  return whole_;
}

bool RotatingLog::close() { return closeCurrent(); }

}  // namespace corvane
