#pragma once
// The sample log: every sample of every collection, one CSV row each, appended to a
// file while the collection runs, for runs of hours.
//
// The pass never waits on the disk: it hands each row to a bounded queue and goes on.
// A writer thread of the log's own takes the rows from the queue, formats them and
// writes them to the file at least every kFlushEvery, so a program killed outright
// loses at most the rows of the last half second. The thread touches nothing but the
// queue and the file. When the queue is full (a disk that stalls), rows are counted as
// dropped; when the disk fails, the log stops with the system's reason and the rows
// written, and the collection goes on.
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Program.h"

namespace corvane {

// One sample as the log writes it: what was taken, and the settings in force.
struct LoggedSample {
  std::int64_t index = 0;   // from 0, over every sample of the collection
  std::int64_t timeUs = 0;  // since the collection started
  double raw = 0;           // the count, or the proximity-minus-infrared difference
  double value = 0;         // the sample: count, lux or difference
  SampleUnit unit = SampleUnit::Counts;
  SampleStatus status = SampleStatus::Ok;
  std::uint8_t operation = 0;  // SampleOperation code (see SampleOperationName)
  std::int32_t range = 0;      // the lux range of register 1
  std::int16_t bits = 0;       // the resolution of register 1
  std::int32_t intervalMs = 0;
  // Port path of the board the sample came from ("1-4.2"), NUL-terminated; empty when
  // unknown. Fixed in size, so handing a row to the writer never allocates.
  std::array<char, 32> board{};
  std::int64_t utcMs = 0;       // the wall clock when the sample was taken
  std::array<char, 16> chip{};  // the chip type ("LXQ6540"), NUL-terminated
  // The board's serial number, NUL-terminated, empty when it has none; a character a
  // CSV field or a JSON string would need quoted or escaped for is written as '_'.
  std::array<char, 32> serial{};
};

// Who takes every sample of a collection as it is taken (the sample log, a run's
// standard output). Called on the pass's thread, right after the sample is kept.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void take(const LoggedSample& sample) = 0;
};

// The settings in force: the operation, range and resolution the registers were last
// written with, and the pass's interval.
SampleSettings SampleSettingsOf(const Program& p, std::int32_t intervalMs);

// The sample `index` of the collection as a sink sees it, with the operation, range and
// resolution the registers were last written with and the pass's interval.
LoggedSample LoggedSampleOf(const Program& p, std::int64_t index, std::int64_t timeUs, double raw, double value,
                            SampleUnit unit, SampleStatus status, std::int32_t intervalMs, std::int64_t utcMs);

// A serial number as the sample outputs write it: letters, digits, '-', '.' and '_'
// kept, any other character written as '_'.
std::string SerialForOutputs(const std::string& serial);

// The operation of register 0 as the log and `collect --operation` name it: off,
// als-once, ir-once, prox-once, prox-ir, als, ir, prox.
QString SampleOperationName(std::uint8_t operation);

// The log's header line, and one sample's line (no line end): every field is a number
// or a fixed word, none needs quoting.
QString SampleLogHeader();
QString SampleLogLine(const LoggedSample& sample);
// The same fields as one JSON object ("board" only when known); a value that is no
// number (NaN, infinite) is null.
QString SampleJsonLine(const LoggedSample& sample);
// A number as JSON writes it: its plain text, or null.
QString JsonNumber(double value);

class SampleLog : public SampleSink {
 public:
  static constexpr std::chrono::milliseconds kFlushEvery{100};

  struct Options {
    std::size_t capacity = 16384;  // rows the queue holds: two minutes at 8 ms
    // Rows waiting this long without the file taking a byte: the log is given up; the
    // close waits no longer than this (nor than kLongestClose) for the rows still queued.
    std::chrono::milliseconds giveUpAfter{5000};
    // Set (non-zero) when a signal asks the program to end: the close then waits at most
    // kHurriedClose, so the program ends within a second.
    const std::atomic<int>* stopRequest = nullptr;
    // Rows as JSON objects, one a line (LF), instead of the log's CSV rows (CR LF).
    bool jsonLines = false;
  };
  static constexpr std::chrono::milliseconds kHurriedClose{500};
  static constexpr std::chrono::milliseconds kLongestClose{5000};

  // Opens `path` for appending (a header first when the file is new or empty) and
  // starts the writer. Null with the reason in `error` when the file cannot be opened,
  // or when its first line is not a header of ours (its rows are of another shape). A
  // log of an earlier layout goes on in it (layoutNote() says so); after a last row
  // cut short the rows start on a new line.
  static std::unique_ptr<SampleLog> open(const QString& path, QString* error, Options options);
  static std::unique_ptr<SampleLog> open(const QString& path, QString* error) { return open(path, error, Options{}); }
  // The rows to a file the caller keeps open (standard output), written as they come,
  // without a header and without waiting for the file when it is slow: `failed` hears
  // a write's failure (errno) on the writer's thread. `name` is what messages call it.
  static std::unique_ptr<SampleLog> attach(int fd, const QString& name, Options options,
                                           std::function<void(int code)> failed);
  ~SampleLog() override;

  SampleLog(const SampleLog&) = delete;
  SampleLog& operator=(const SampleLog&) = delete;

  // Queues the row; never waits on the disk. A full queue drops (and counts) it.
  void take(const LoggedSample& sample) override;
  // Queues a line of text to be written between the rows queued before and after it (a
  // run's summary in its stream); a full queue leaves it out.
  void takeText(const QString& line);

  // Writes what is queued, stops the writer and closes the file, waiting no longer than
  // the options allow. Returns the failure message when the log stopped (now or at the
  // close) and it was not yet reported.
  QString close();

  // Called once, on the feeding thread, when the writer has stopped on a failure or the
  // log was given up: the message names the file, the reason and the rows written.
  std::function<void(const QString& message)> stopped;

  // Reports a failure found since the last look to `stopped` (take() looks at every
  // row). True when the log has stopped.
  bool poll();

  const QString& path() const { return path_; }
  // Said once by whoever opened the log: the file is of an earlier layout. Empty else.
  const QString& layoutNote() const { return layoutNote_; }
  bool isStopped() const;
  std::int64_t rowsWritten() const;
  std::int64_t rowsDropped() const;
  std::int64_t rowsTaken() const { return taken_; }

  // Test seam: while stalled, the writer takes nothing from the queue (a disk that does
  // not answer).
  void stallWriter(bool stalled);

  struct Shared;

 private:
  SampleLog(const QString& path, int fd, Options options, bool owned, std::vector<int> columns);
  QString failureMessage();  // once
  // Gives the log up when its rows have waited longer than `after` for the file.
  bool giveUpIfStalled(std::chrono::milliseconds after);

  QString path_;
  QString layoutNote_;
  Options options_;
  // What the writer thread works on, kept alive by the thread itself: a writer stuck in
  // a write that never returns (storage that stopped answering) is left behind.
  std::shared_ptr<Shared> shared_;
  std::int64_t taken_ = 0;  // feeding thread only
  bool reported_ = false;   // feeding thread only
  std::thread writer_;
};

}  // namespace corvane
