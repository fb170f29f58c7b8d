/*
 * Turns CSV text fed in arbitrary pieces into columns of samples, one series per board. Each
 * complete line goes through takeLine(), which sends it to the header or the sample parser; the
 * header decides which field holds which column, so it has to come before the first sample. The
 * sample parser checks a row's fields, finds the board's state, places the row on one continuous
 * time axis across runs, and appends it to the columns and to the current segment. The first
 * malformed line sets the error, after which feed() refuses more input. ReadSampleLogFile() drives
 * all this for a whole file and hands the series over once everything has been read.
 */
#include "measure/SampleLogReader.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "measure/SampleLog.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"

namespace corvane {

namespace {

// The order must match the Column enum, because a name's place here is the index into position_.
// The first kRequiredColumns entries are the mandatory ones.
constexpr const char* kColumnNames[] = {"index", "time_ms", "raw_count", "value", "unit", "status", "operation",
                                        "range", "bits", "interval_ms", "board", "utc", "chip", "serial"};
// The columns a line cannot do without; the settings default to none when absent (the
// samples CSV has no settings columns).
constexpr int kRequiredColumns = 6;
// Times beyond this (about 31 years, in ms) are no time a run could have taken.
constexpr double kLongestTimeMs = 1e12;
// Keeps sums of run times far inside 64 bits: an offset adds at most one interval and one time_ms
// to a value already under this limit, so nothing overflows before the check.
constexpr std::int64_t kLongestRunTimeUs = std::int64_t{1} << 60;
// Sizes the field array in takeSample(). takeHeader() refuses a 65th column, so fields_ never
// exceeds this.
constexpr std::size_t kMaxFields = 64;

std::string Latin1(const QString& s) { return s.toStdString(); }

QString Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), kShown)));
  if (text.size() > kShown) shown += QStringLiteral("…");
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The number must fill the whole text: "12x", " 12", "+12" and an empty field all fail, as does a
// value too large for T. On failure *out may already hold the leading digits.
template <typename T>
bool ParseWhole(std::string_view text, T* out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseNumber(std::string_view text, double* out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  if (ec == std::errc() && ptr == end && !text.empty()) return true;
  // The program's number text for what is no number.
  if (text == "NaN") *out = NAN;
  else if (text == "Infinity") *out = INFINITY;
  else if (text == "-Infinity") *out = -INFINITY;
  else return false;
  return true;
}

// Reads exactly n digits and leaves *out alone on failure. Signs and spaces are refused, which
// from_chars would not do for a minus.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int* out) {
  if (at + n > text.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *out = v;
  return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Counts the year from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 moves day 0 to 1970-01-01. For that date y becomes
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseUtcMs(std::string_view t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The length check has to come before the first t[...]: 19 characters of date and time plus at
  // least one for the zone, which also makes t[19] valid below.
  if (!Digits(t, 0, 4, &y) || t.size() < 20 || t[4] != '-' || !Digits(t, 5, 2, &mo) || t[7] != '-' ||
      !Digits(t, 8, 2, &d) || t[10] != 'T' || !Digits(t, 11, 2, &h) || t[13] != ':' || !Digits(t, 14, 2, &mi) ||
      t[16] != ':' || !Digits(t, 17, 2, &s))
    return std::nullopt;
  // Second 60 is let through for leap seconds; 23:59:60 gives the same result as 00:00:00 of the
  // next day.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t at = 19;
  int ms = 0;
  if (t[at] == '.') {
    std::size_t n = 0;
    while (at + 1 + n < t.size() && t[at + 1 + n] >= '0' && t[at + 1 + n] <= '9') ++n;
    if (n == 0 || n > 9) return std::nullopt;
    // Digits past the third are cut, not rounded, and a short fraction is scaled up: ".5" gives
    // 500, ".123456" gives 123.
    int scaled = 0;
    Digits(t, at + 1, std::min<std::size_t>(n, 3), &scaled);
    for (std::size_t k = n; k < 3; ++k) scaled *= 10;
    ms = scaled;
    at += 1 + n;
  }
  // The rest must be exactly a UTC zone, so another offset or trailing text is refused too.
  const std::string_view zone = t.substr(at);
  if (zone != "Z" && zone != "+00:00") return std::nullopt;
  // The day count is 64-bit, which carries the whole sum: 1970-01-02T00:00:01.5Z gives 86400000 +
  // 1000 + 500 = 86401500.
  return ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms;
}

SampleLogReader::SampleLogReader(QString file) : file_(std::move(file)) {
  // Zero would mean the first field, so absent columns need -1.
  position_.fill(-1);
  // Each word sits at the index of its enum value or code, so takeSample() can turn a found
  // position straight back into the value.
  for (std::size_t i = 0; i < kSampleStatuses; ++i) statusNames_[i] = Latin1(SampleStatusName(static_cast<SampleStatus>(i)));
  for (std::uint8_t i = 0; i < 8; ++i) operationNames_[i] = Latin1(SampleOperationName(i));
  for (std::size_t i = 0; i < unitNames_.size(); ++i) unitNames_[i] = Latin1(SampleUnitName(static_cast<SampleUnit>(i)));
}

// Takes no memory yet; stateFor() uses the number when it creates the first series.
void SampleLogReader::reserve(std::size_t rows) { reserveRows_ = rows; }

// A non-empty error_ is what failed() tests, so this also stops later feeds. takeLine() has
// already counted the line, so the number is that of the bad line, from 1.
bool SampleLogReader::fail(const QString& why) {
  error_ = QStringLiteral("line %1: %2").arg(line_).arg(why);
  return false;
}

bool SampleLogReader::feed(std::string_view bytes) {
  if (failed()) return false;
  std::size_t at = 0;
  // Finishes the line the last call left open before looking at whole lines in the new bytes.
  if (!pending_.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    if (nl == nullptr) {
      pending_.append(bytes);
      return true;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data());
    pending_.append(bytes.substr(0, end));
    // Moved into a local because takeLine() works on a view of it, while pending_ must be empty
    // again for the tail of this piece.
    const std::string line = std::move(pending_);
    pending_.clear();
    // The line feed is not in `line` but was consumed, hence the extra byte.
    taken_ += line.size() + 1;
    if (!takeLine(line)) return false;
    at = end + 1;
  }
  while (at < bytes.size()) {
    const void* nl = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (nl == nullptr) {
      // The view dies with the caller's buffer, so the tail is copied. These bytes are not in
      // taken_, and a reader going on from bytesTaken() meets the line from its start.
      pending_.assign(bytes.substr(at));
      break;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data());
    taken_ += end - at + 1;
    if (!takeLine(bytes.substr(at, end - at))) {
      // Rows before the bad line stay in the series, so their pyramids are completed as well.
      updatePyramids();
      return false;
    }
    at = end + 1;
  }
  updatePyramids();
  return true;
}

QString SampleLogReader::cutLineNote() const {
  if (failed() || pending_.empty()) return {};
  return QStringLiteral("line %1 is cut off (no line end) and left out").arg(line_ + 1);
}

// Clearing pending_ makes a second call add no second note.
void SampleLogReader::finish() {
  if (failed() || pending_.empty()) return;
  notes_ << cutLineNote();
  pending_.clear();
}

void SampleLogReader::updatePyramids() {
  for (auto& s : series_) s->pyramid.extend(s->value, s->raw, s->status);
}

// Counts blank lines and headers too, so line numbers match the file. A header may come again
// further down and then replaces the column layout for the lines after it; no sample can be
// mistaken for one, since its index is a number.
bool SampleLogReader::takeLine(std::string_view line) {
  ++line_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return true;  // a blank line holds no sample
  if (line.starts_with("index,")) return takeHeader(line);
  if (!haveHeader_) return fail(QStringLiteral("no header line before the samples (it starts with \"index,\")"));
  return takeSample(line);
}

bool SampleLogReader::takeHeader(std::string_view line) {
  position_.fill(-1);
  int n = 0;
  // Unknown names still advance n, so the columns after them keep their right field numbers. If a
  // name appears twice, the first one counts.
  for (std::size_t at = 0;; ++n) {
    const std::size_t comma = line.find(',', at);
    const std::string_view name = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    for (int c = 0; c < kColumns; ++c)
      if (position_[static_cast<std::size_t>(c)] < 0 && name == kColumnNames[c]) position_[static_cast<std::size_t>(c)] = n;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
    if (static_cast<std::size_t>(n) + 1 >= kMaxFields) return fail(QStringLiteral("the header has more than 64 columns"));
  }
  // The loop leaves n at the last field's number: six names end with n at 5 and give 6 fields.
  fields_ = n + 1;
  for (int c = 0; c < kRequiredColumns; ++c)
    if (position_[static_cast<std::size_t>(c)] < 0)
      return fail(QStringLiteral("the header has no column \"%1\"").arg(QLatin1String(kColumnNames[c])));
  haveHeader_ = true;
  return true;
}

// Finds the board's state or creates it with a new series. The reference holds until another board
// is added, as states_ may then move; the series itself lives on the heap and stays put. Without a
// board column the name is empty, and all such rows share one series.
SampleLogReader::SeriesState& SampleLogReader::stateFor(std::string_view board) {
  // Rows of one board follow each other: the last one asked for is nearly always it.
  if (lastState_ < boards_.size() && boards_[lastState_] == board) return states_[lastState_];
  for (std::size_t i = 0; i < boards_.size(); ++i)
    if (boards_[i] == board) {
      lastState_ = i;
      return states_[i];
    }
  auto s = std::make_unique<LogSeries>();
  s->file = file_;
  s->board = QString::fromUtf8(board.data(), static_cast<qsizetype>(board.size()));
  // The estimate covers the whole file, so it goes to the first board alone; later ones grow as
  // needed.
  const std::size_t room = reserveRows_ > 0 && series_.empty() ? reserveRows_ : 0;
  s->timeUs.reserve(room);
  s->value.reserve(room);
  s->raw.reserve(room);
  s->status.reserve(room);
  if (position_[Utc] >= 0) s->utcMs.reserve(room);
  SeriesState state;
  state.series = s.get();
  series_.push_back(std::move(s));
  boards_.emplace_back(board);
  states_.push_back(state);
  lastState_ = states_.size() - 1;
  return states_.back();
}

// Parses and checks the fields before asking for the board's state, so a field that does not parse
// leaves neither a series nor a row behind.
bool SampleLogReader::takeSample(std::string_view line) {
  std::array<std::string_view, kMaxFields> f{};
  int n = 0;
  for (std::size_t at = 0;;) {
    const void* comma = std::memchr(line.data() + at, ',', line.size() - at);
    // Checked before each store, which keeps n inside the array.
    if (n >= fields_) return fail(QStringLiteral("more than the header's %1 fields").arg(fields_));
    if (comma == nullptr) {
      f[static_cast<std::size_t>(n++)] = line.substr(at);
      break;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(comma) - line.data());
    f[static_cast<std::size_t>(n++)] = line.substr(at, end - at);
    at = end + 1;
  }
  if (n != fields_) return fail(QStringLiteral("%1 fields where the header has %2").arg(n).arg(fields_));
  // An absent column reads as empty text; optional columns are therefore tested by position_
  // before their text is parsed.
  const auto field = [&](Column c) { return position_[c] < 0 ? std::string_view{} : f[static_cast<std::size_t>(position_[c])]; };

  std::int64_t index = 0;
  double timeMs = 0, raw = 0, value = 0;
  if (!ParseWhole(field(Index), &index) || index < 0)
    return fail(QStringLiteral("the index %1 is not a whole number from 0").arg(Quoted(field(Index))));
  // Written as a negated comparison so that NaN fails as well. The limit also keeps the conversion
  // to microseconds within 64 bits.
  if (!ParseNumber(field(Time), &timeMs) || !(std::fabs(timeMs) <= kLongestTimeMs))
    return fail(QStringLiteral("the time_ms %1 is not a time in milliseconds").arg(Quoted(field(Time))));
  if (!ParseNumber(field(Raw), &raw)) return fail(QStringLiteral("the raw_count %1 is not a number").arg(Quoted(field(Raw))));
  if (!ParseNumber(field(Value), &value)) return fail(QStringLiteral("the value %1 is not a number").arg(Quoted(field(Value))));
  const std::string_view unitText = field(Unit), statusText = field(Status);
  const auto unitAt = std::find(unitNames_.begin(), unitNames_.end(), unitText);
  if (unitAt == unitNames_.end())
    return fail(QStringLiteral("the unit %1 is not one of counts, lux, Prox-IR").arg(Quoted(unitText)));
  const auto statusAt = std::find(statusNames_.begin(), statusNames_.end(), statusText);
  if (statusAt == statusNames_.end())
    return fail(QStringLiteral("the status %1 is not one of ok, fail, warm-up, settling, over-range, resumed")
                    .arg(Quoted(statusText)));
  SampleSettings settings;
  if (position_[Operation] >= 0) {
    const auto op = std::find(operationNames_.begin(), operationNames_.end(), field(Operation));
    if (op == operationNames_.end())
      return fail(QStringLiteral("the operation %1 is not one the program names").arg(Quoted(field(Operation))));
    settings.operation = static_cast<std::uint8_t>(op - operationNames_.begin());
  }
  std::int32_t range = 0, interval = 0;
  std::int16_t bits = 0;
  if (position_[Range] >= 0 && !ParseWhole(field(Range), &range))
    return fail(QStringLiteral("the range %1 is not a whole number").arg(Quoted(field(Range))));
  if (position_[Bits] >= 0 && !ParseWhole(field(Bits), &bits))
    return fail(QStringLiteral("the bits %1 is not a whole number").arg(Quoted(field(Bits))));
  if (position_[Interval] >= 0 && (!ParseWhole(field(Interval), &interval) || interval < 0))
    return fail(QStringLiteral("the interval_ms %1 is not a whole number from 0").arg(Quoted(field(Interval))));
  settings.range = range;
  settings.bits = bits;
  settings.intervalMs = interval;
  std::optional<std::int64_t> utc;
  // An empty utc is allowed and filled in when the row is stored; text that is present must parse.
  if (position_[Utc] >= 0 && !field(Utc).empty()) {
    utc = ParseUtcMs(field(Utc));
    if (!utc) return fail(QStringLiteral("the utc %1 is not a time like 2027-01-04T22:10:05.123Z").arg(Quoted(field(Utc))));
  }

  SeriesState& st = stateFor(field(Board));
  LogSeries& s = *st.series;
  // Rounded, because a decimal such as 12.345 times 1000 can land just beside the whole number.
  const auto us = static_cast<std::int64_t>(std::llround(timeMs * 1000.0));
  const auto unit = static_cast<SampleUnit>(unitAt - unitNames_.begin());
  // An index that does not rise means counting began again. Gaps left by dropped rows do not start
  // a run.
  const bool newRun = s.rows() == 0 || index <= st.lastIndex;
  if (newRun) {
    if (s.rows() > 0) {
      // Puts the new run's first row one interval after the last row, whatever its own time. With
      // the last row at 8000 us, an interval of 8 ms and a first time of 500 us, the offset is
      // 15500 and the row lands at 16000.
      st.runOffsetUs = st.lastTimeUs + std::int64_t{st.lastIntervalMs} * 1000 - us;
      ++st.runs;
    } else {
      st.runOffsetUs = 0;
      // Chip and serial come from the board's first row; later rows do not change them.
      if (position_[Chip] >= 0) s.chip = QString::fromUtf8(field(Chip).data(), static_cast<qsizetype>(field(Chip).size()));
      if (position_[Serial] >= 0)
        s.serial = QString::fromUtf8(field(Serial).data(), static_cast<qsizetype>(field(Serial).size()));
    }
  }
  const std::int64_t runTimeUs = st.runOffsetUs + us;
  // Equal times pass; only a step back within a run is refused.
  if (!newRun && runTimeUs < st.lastTimeUs)
    return fail(QStringLiteral("the time_ms %1 is before the line above's in the same run").arg(Quoted(field(Time))));
  if (std::llabs(runTimeUs) > kLongestRunTimeUs) return fail(QStringLiteral("the log's runs are longer than any run can be"));
  // Utc times are kept for all rows of a series or for none, so that one row number fits every
  // column.
  if (position_[Utc] >= 0 && s.utcMs.size() != s.rows())
    return fail(QStringLiteral("a utc column where the lines above had none"));

  // Taken before the columns grow, since it is both the segment's start and the new row's number.
  const std::size_t row = s.rows();
  // A segment is a stretch of rows with one run, one set of settings and one unit. The newRun test
  // comes first because a series without rows has no last segment to look at.
  if (newRun || s.segments.back().settings != settings || s.segments.back().unit != unit) {
    if (!s.segments.empty()) s.segments.back().end = row;
    LogSegment segment;
    segment.begin = row;
    segment.end = row + 1;
    segment.run = st.runs;
    segment.firstIndex = index;
    segment.settings = settings;
    segment.unit = unit;
    s.segments.push_back(segment);
  }
  // The end is one past the last row, so a change at row 100 closes the old segment at 100 and
  // opens the next as 100 to 101.
  s.segments.back().end = row + 1;
  s.timeUs.push_back(runTimeUs);
  s.value.push_back(value);
  s.raw.push_back(raw);
  s.status.push_back(static_cast<SampleStatus>(statusAt - statusNames_.begin()));
  if (position_[Utc] >= 0) {
    // A row without its wall-clock time is placed by its run time after the row above.
    const std::int64_t previous = s.utcMs.empty() ? 0 : s.utcMs.back();
    // After a row at 16000 us with utc 1000, a row at 24000 us without one gets 1008. A first row
    // without one gets 0.
    s.utcMs.push_back(utc ? *utc : previous + (row == 0 ? 0 : (runTimeUs - s.timeUs[row - 1]) / 1000));
  } else if (!s.utcMs.empty()) {
    return fail(QStringLiteral("no utc column where the lines above had one"));
  }
  // What the next row of this board is judged by; the time includes the run's offset, and the
  // interval sets the gap should a new run follow.
  st.lastIndex = index;
  st.lastTimeUs = runTimeUs;
  st.lastIntervalMs = interval;
  return true;
}

// `out` and `notes` are added to after the whole file has been read, so a failure leaves both as
// they were. `error` and `notes` may be null.
bool ReadSampleLogFile(const QString& path, std::vector<std::unique_ptr<LogSeries>>& out, QString* error,
                       QStringList* notes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  SampleLogReader reader(path);
  // A sample line takes at least 40 bytes; the columns get room for that many at once,
  // so they are not copied as they grow (room never written is never memory).
  if (file.size() > 0) reader.reserve(static_cast<std::size_t>(file.size() / 40 + 1));
  // Pieces may end in the middle of a line; feed() joins the parts.
  constexpr qint64 kPiece = 1 << 20;
  std::vector<char> piece(static_cast<std::size_t>(kPiece));
  for (;;) {
    const qint64 n = file.read(piece.data(), kPiece);
    if (n < 0) {
      if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
      return false;
    }
    if (n == 0) break;
    if (!reader.feed(std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
      if (error) *error = QStringLiteral("%1 %2").arg(path, reader.error());
      return false;
    }
  }
  reader.finish();
  if (notes)
    for (const QString& note : reader.notes()) *notes << QStringLiteral("%1: %2").arg(path, note);
  // Leaves null pointers in the reader, so it must not be fed after this.
  for (auto& s : reader.series()) out.push_back(std::move(s));
  return true;
}

}  // namespace corvane
