#pragma once
// Reads sample logs and samples CSV files into log series, streamed: bytes are fed as
// they come (a whole file in pieces, or the growth of a log still being written) and
// only complete lines are taken. The header names the columns, so every layout written
// reads alike: the samples CSV's six, the sample log's ten before `board`, its eleven,
// and columns added at the end since (utc, chip, serial, and any later ones, skipped).
//
// A last line without its line end (a power cut, or a log still being written) is left
// out with a note; any other line that is not a sample stops the read, naming its line
// number and why.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/LogModel.h"

namespace corvane {

class SampleLogReader {
 public:
  // `file` names the series; each board the log names becomes a series of its own.
  explicit SampleLogReader(QString file);

  // Takes the complete lines of `bytes` (the rest is kept for the next call). False
  // once a line is malformed: error() says which and why, and nothing more is taken.
  bool feed(std::string_view bytes);
  // The end of the input: a line left without its line end is left out, with a note.
  void finish();

  bool failed() const { return !error_.isEmpty(); }
  // "LINE 7: the status "good" is not one of ok, fail, …"
  const QString& error() const { return error_; }
  // What was left out: "line 5761201 is cut off (no line end) and left out".
  const QStringList& notes() const { return notes_; }
  // While bytes of a line without its line end wait for the rest: the note finish()
  // would give ("line 12 is cut off (no line end) and left out"); empty otherwise.
  QString cutLineNote() const;
  // Bytes taken in complete lines so far: where a reader tailing the file goes on.
  std::uint64_t bytesTaken() const { return taken_; }
  std::int64_t linesRead() const { return line_; }

  // The series, one per board, in the order first seen. Rows only grow; the pyramids
  // are brought up to date by every feed().
  std::vector<std::unique_ptr<LogSeries>>& series() { return series_; }
  const std::vector<std::unique_ptr<LogSeries>>& series() const { return series_; }

  // Room for about `rows` rows more in each column (a hint from the file's size).
  void reserve(std::size_t rows);

 private:
  enum Column : int { Index, Time, Raw, Value, Unit, Status, Operation, Range, Bits, Interval, Board, Utc, Chip, Serial,
                      kColumns };
  struct SeriesState {
    LogSeries* series = nullptr;
    std::int64_t lastIndex = -1;
    std::int64_t runOffsetUs = 0;  // added to time_ms of the current run
    std::int64_t lastTimeUs = 0;   // run time of the last row
    std::int32_t lastIntervalMs = 0;
    int runs = 0;
  };

  bool takeLine(std::string_view line);
  bool takeHeader(std::string_view line);
  bool takeSample(std::string_view line);
  bool fail(const QString& why);
  SeriesState& stateFor(std::string_view board);
  void updatePyramids();

  QString file_;
  std::string pending_;  // an incomplete line from the last feed
  std::int64_t line_ = 0;
  std::uint64_t taken_ = 0;
  bool haveHeader_ = false;
  std::array<int, kColumns> position_{};  // field number of each column; -1 when absent
  int fields_ = 0;                        // fields a line has under the header
  QString error_;
  QStringList notes_;
  std::vector<std::unique_ptr<LogSeries>> series_;
  std::vector<SeriesState> states_;
  std::vector<std::string> boards_;  // of states_, as logged
  std::size_t lastState_ = 0;
  std::size_t reserveRows_ = 0;
  // The words the log uses, as the writers spell them.
  std::array<std::string, kSampleStatuses> statusNames_;
  std::array<std::string, 8> operationNames_;
  std::array<std::string, 3> unitNames_;
};

// Parses "2027-01-04T22:10:05.123Z" (the utc column) into ms since 1970; nothing when
// the text is not such a time.
std::optional<std::int64_t> ParseUtcMs(std::string_view text);
// The time back as the utc column writes it: UtcText (core/TextRules).

// Reads the whole file at `path` in pieces. The series are appended to `out`. False with
// the reason in `error` ("night.csv line 12: …", or the system's reason the file cannot
// be read); the notes of what was left out go to `notes`.
bool ReadSampleLogFile(const QString& path, std::vector<std::unique_ptr<LogSeries>>& out, QString* error,
                       QStringList* notes);

}  // namespace corvane
