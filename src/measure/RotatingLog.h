#pragma once
// The sample log split by time or size (--log-rotate): each file is a sample log of its
// own, closed whole, header and all, before the next opens. Files are named from a
// pattern with {board}, {serial}, {date} and {time} (the date and time of the file's
// first sample).
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "measure/SampleLog.h"

namespace corvane {

struct LogRotation {
  std::int64_t everyMs = 0;    // a new file when a sample's time enters the next period; 0: not by time
  std::int64_t atBytes = 0;    // a new file before a row that would take it past this size; 0: not by size
};

// "1h", "30m", "2m" (a period) or "100MB", "500kB", "1GB" (a size); nothing for any other text.
std::optional<LogRotation> ParseLogRotation(const QString& text);

// The pattern with its fields filled in; a name the run used before gets "-2", "-3", …
// before its extension.
QString LogFileName(const QString& pattern, const QString& board, const QString& serial, const QDateTime& at);

class RotatingLog : public SampleSink {
 public:
  // `startedAt`: the wall-clock time of the collection's start (a sample's time is added
  // to it for its file's name). `say` hears every message of every file.
  RotatingLog(QString pattern, QString board, QString serial, QDateTime startedAt, LogRotation rotation,
              SampleLog::Options options, std::function<void(const QString&)> say);
  ~RotatingLog() override;

  // The first file, opened before the collection: false with the reason said.
  bool open();
  void take(const LoggedSample& sample) override;
  // Closes the file open now. True when every file took every row.
  bool close();
  int filesOpened() const { return files_; }

 private:
  bool openFor(std::int64_t timeUs);
  bool closeCurrent();

  QString pattern_, board_, serial_;
  QDateTime startedAt_;
  LogRotation rotation_;
  SampleLog::Options options_;
  std::function<void(const QString&)> say_;
  std::unique_ptr<SampleLog> log_;
  QStringList used_;
  std::int64_t period_ = -1;
  std::int64_t bytes_ = 0;
  std::int64_t rowsInFile_ = 0;
  int files_ = 0;
  bool whole_ = true;
};

}  // namespace corvane
