// Reading logs back: every layout the program has written, each status, boards and runs
// of one log, a cut last line, malformed lines named by number, the drawing pyramid and
// the statistics of a span.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "core/TextRules.h"
#include "measure/LogModel.h"
#include "measure/RunningStatistics.h"
#include "measure/SampleLog.h"
#include "measure/SampleLogReader.h"

namespace corvane::test {
namespace {

// What one read leaves behind. The series are held here so that they outlive the reader, which is
// local to ReadText.
struct Read {
  bool ok = false;
  QString error;
  QStringList notes;
  std::vector<std::unique_ptr<LogSeries>> series;
};

// Feeds `text` in pieces of `piece` bytes, as a file read in pieces or a growing log is.
Read ReadText(std::string_view text, std::size_t piece = 1 << 20) {
  Read r;
  SampleLogReader reader(QStringLiteral("/logs/run.csv"));
  r.ok = true;
  // The first feed that returns false ends the loop, so the reader's error is that of the first
  // bad line. substr shortens the last piece to what is left. A piece of 0 would never advance.
  for (std::size_t at = 0; at < text.size() && r.ok; at += piece) r.ok = reader.feed(text.substr(at, piece));
  // Called after a failed feed too. Only here does the reader learn that no more bytes follow,
  // which is what turns an unfinished line into a note; ok keeps the result of the feeds.
  reader.finish();
  r.error = reader.error();
  r.notes = reader.notes();
  for (auto& s : reader.series()) r.series.push_back(std::move(s));
  return r;
}

// The same two samples in each layout, so the expected columns are shared and the two flags say
// what a layout adds. The last case also has a column the reader does not know, which has to pass
// without a note.
TEST(SampleLogReader, ReadsEveryLayoutWritten) {
  struct Case {
    const char* name;
    const char* text;
    bool settings;
    bool utc;
  };
  const Case cases[] = {
      {"samples CSV", "index,time_ms,raw_count,value,unit,status\r\n0,0.250,0,0,lux,warm-up\r\n1,8.250,1310,319.82421875,lux,ok\r\n",
       false, false},
      {"ten columns",
       "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms\r\n"
       "0,0.250,0,0,lux,warm-up,als,1000,16,8\r\n1,8.250,1310,319.82421875,lux,ok,als,1000,16,8\r\n",
       true, false},
      {"eleven columns",
       "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\r\n"
       "0,0.250,0,0,lux,warm-up,als,1000,16,8,\r\n1,8.250,1310,319.82421875,lux,ok,als,1000,16,8,\r\n",
       true, false},
      {"with utc, chip, serial and a later column",
       "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial,extra\n"
       "0,0.250,0,0,lux,warm-up,als,1000,16,8,,2027-01-04T22:10:05.123Z,LXQ6540,SIM0001,x\n"
       "1,8.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-04T22:10:05.131Z,LXQ6540,SIM0001,y\n",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadText(c.text);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.notes.isEmpty());
    ASSERT_EQ(r.series.size(), 1u);
    const LogSeries& s = *r.series[0];
    ASSERT_EQ(s.rows(), 2u);
    // Times are kept in whole microseconds: 0.250 ms becomes 250 and 8.250 ms becomes 8250.
    EXPECT_EQ(s.timeUs, (std::vector<std::int64_t>{250, 8250}));
    EXPECT_EQ(s.raw, (std::vector<double>{0, 1310}));
    EXPECT_EQ(s.value, (std::vector<double>{0, 319.82421875}));
    EXPECT_EQ(s.status, (std::vector<SampleStatus>{SampleStatus::WarmUp, SampleStatus::Ok}));
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0].unit, SampleUnit::Lux);
    // The word als reads back as operation 5, followed by range, bits and interval. A layout
    // without those columns leaves the settings at their defaults instead of failing.
    EXPECT_EQ(s.segments[0].settings, c.settings ? (SampleSettings{5, 1000, 16, 8}) : SampleSettings{});
    EXPECT_EQ(s.hasUtc(), c.utc);
    if (c.utc) {
      EXPECT_EQ(s.utcMs[1] - s.utcMs[0], 8);
      EXPECT_EQ(UtcText(s.utcMs[0]), QStringLiteral("2027-01-04T22:10:05.123Z"));
      EXPECT_EQ(s.chip, QStringLiteral("LXQ6540"));
      EXPECT_EQ(s.serial, QStringLiteral("SIM0001"));
    }
  }
}

// A round trip through the real writer: whatever SampleLog puts into a line, the reader has to
// give back exactly, hence the plain equality on doubles below.
TEST(SampleLogReader, ReadsWhatTheSampleLogWrote) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  QString error;
  std::vector<LoggedSample> written;
  {
    auto log = SampleLog::open(path, &error);
    ASSERT_TRUE(log) << error.toStdString();
    for (int i = 0; i < 40; ++i) {
      LoggedSample s;
      s.index = i;
      // Stamps off the whole millisecond, so all three decimals of time_ms count: row 1 is at 8130
      // µs, written as 8.130.
      s.timeUs = 8123 * i + 7;
      s.raw = 1000 + (i * 37) % 11;
      // The factor is 125/512, exact in binary, so the product is exact too: 1004 gives
      // 245.1171875. A digit lost in the text would show as a difference.
      s.value = s.raw * 0.244140625;
      s.unit = SampleUnit::Lux;
      // Cycles through the statuses, so each one's word is written and read back several times in
      // the 40 rows.
      s.status = static_cast<SampleStatus>(i % kSampleStatuses);
      s.operation = 5;
      // The change of range at row 20 has to open a second segment although index and time run on.
      s.range = i < 20 ? 1000 : 4000;
      s.bits = 16;
      s.intervalMs = 8;
      std::snprintf(s.board.data(), s.board.size(), "1-4.2");
      log->take(s);
      written.push_back(s);
    }
    // The rows are written apart from take(), so the file is complete only after the close. An
    // empty message means the log had nothing to report.
    ASSERT_TRUE(log->close().isEmpty());
  }
  std::vector<std::unique_ptr<LogSeries>> series;
  QStringList notes;
  ASSERT_TRUE(ReadSampleLogFile(path, series, &error, &notes)) << error.toStdString();
  ASSERT_EQ(series.size(), 1u);
  const LogSeries& s = *series[0];
  EXPECT_EQ(s.board, QStringLiteral("1-4.2"));
  ASSERT_EQ(s.rows(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(s.timeUs[i], written[i].timeUs);
    EXPECT_EQ(s.value[i], written[i].value);
    EXPECT_EQ(s.raw[i], written[i].raw);
    EXPECT_EQ(s.status[i], written[i].status);
  }
  ASSERT_EQ(s.segments.size(), 2u);
  EXPECT_EQ(s.segments[1].begin, 20u);
  EXPECT_EQ(s.segments[1].settings.range, 4000);
}

// Lines of two boards alternate, and board 1-1 starts again at index 0. Series come in the order
// their boards first appear; the fall of the index marks a new run within a series, not a new
// series.
TEST(SampleLogReader, BoardsAreSeriesAndRunsFollowEachOther) {
  const char* text =
      "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\n"
      "0,0.000,10,10,counts,warm-up,ir,1000,16,100,1-1\n"
      "0,0.000,20,20,counts,warm-up,ir,1000,16,100,1-2\n"
      "1,100.000,11,11,counts,ok,ir,1000,16,100,1-1\n"
      "1,100.000,21,21,counts,ok,ir,1000,16,100,1-2\n"
      "0,0.500,12,12,counts,warm-up,ir,1000,16,100,1-1\n"
      "1,100.500,13,13,counts,ok,ir,1000,16,100,1-1\n";
  const Read r = ReadText(text);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(r.series.size(), 2u);
  const LogSeries& a = *r.series[0];
  EXPECT_EQ(a.board, QStringLiteral("1-1"));
  EXPECT_EQ(r.series[1]->value, (std::vector<double>{20, 21}));
  // The second run starts one interval after the first one's last sample.
  EXPECT_EQ(a.timeUs, (std::vector<std::int64_t>{0, 100000, 200000, 300000}));
  ASSERT_EQ(a.segments.size(), 2u);
  EXPECT_EQ(a.segments[1].run, 1);
  EXPECT_EQ(a.segments[1].begin, 2u);
  // firstIndex is the index written in the file, which starts again with the run, while begin
  // counts rows of the series and goes on to 2.
  EXPECT_EQ(a.segments[1].firstIndex, 0);
  EXPECT_EQ(a.label(), QStringLiteral("run.csv (1-1)"));
}

// Pieces of one byte cut between CR and LF and inside every number, so the reader has to carry an
// unfinished line from one feed to the next.
TEST(SampleLogReader, TheSameInAnyPieces) {
  std::string text = "index,time_ms,raw_count,value,unit,status\r\n";
  for (int i = 0; i < 300; ++i) text += std::to_string(i) + "," + std::to_string(i * 8) + ".000," + std::to_string(i % 17) + ",1.5,counts,ok\r\n";
  const Read whole = ReadText(text);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    const Read r = ReadText(text, piece);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.series.size(), 1u);
    EXPECT_EQ(r.series[0]->raw, whole.series[0]->raw);
    EXPECT_EQ(r.series[0]->timeUs, whole.series[0]->timeUs);
  }
}

// A missing line end is no error: the whole rows before it stay, ok remains true, and the loss is
// reported only as a note.
TEST(SampleLogReader, ACutLastLineIsLeftOutWithANote) {
  const Read r = ReadText("index,time_ms,raw_count,value,unit,status\n0,0.000,5,5,counts,ok\n1,8.000,6,6,cou");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.series[0]->rows(), 1u);
  EXPECT_EQ(r.notes, QStringList{QStringLiteral("line 3 is cut off (no line end) and left out")});
}

TEST(SampleLogReader, AMalformedLineStopsTheReadNamingIt) {
  const std::string header = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\n";
  const std::string good = "0,0.000,5,5,counts,ok,als,1000,16,8,\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {good, "line 1: no header line before the samples (it starts with \"index,\")"},
      {"index,time_ms,value\n", "line 1: the header has no column \"raw_count\""},
      {header + good + "1,8.000,5,5,counts,good,als,1000,16,8,\n",
       "line 3: the status \"good\" is not one of ok, fail, warm-up, settling, over-range, resumed"},
      {header + good + "1,8.000,5,5,counts,ok,als,1000,16\n", "line 3: 9 fields where the header has 11"},
      {header + good + "1,8.000,5,5,counts,ok,als,1000,16,8,,x\n", "line 3: more than the header's 11 fields"},
      {header + good + "1,8.000,5x,5,counts,ok,als,1000,16,8,\n", "line 3: the raw_count \"5x\" is not a number"},
      {header + good + "1,1e300,5,5,counts,ok,als,1000,16,8,\n", "line 3: the time_ms \"1e300\" is not a time in milliseconds"},
      {header + "3,8.000,5,5,counts,ok,als,1000,16,8,\n2,9.000,5,5,lumen,ok,als,1000,16,8,\n",
       "line 3: the unit \"lumen\" is not one of counts, lux, Prox-IR"},
      {header + "3,8.000,5,5,counts,ok,als,1000,16,8,\n4,7.000,5,5,counts,ok,als,1000,16,8,\n",
       "line 3: the time_ms \"7.000\" is before the line above's in the same run"},
      {header + good + "1,8.000,5,5,counts,ok,dim,1000,16,8,\n", "line 3: the operation \"dim\" is not one the program names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The malformed line is followed by good lines, which are never taken.
    const Read r = ReadText(c.text + good + good);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(), c.error);
  }
}

TEST(SampleLogReader, UtcTimes) {
  struct Case {
    const char* text;
    // nullopt means the text is refused. It has to differ from 0, which is the valid time of the
    // first case.
    std::optional<std::int64_t> ms;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"1970-01-01T00:00:01Z", 1000},
      {"2000-03-01T00:00:00.5Z", 951868800500},
      {"2027-01-04T22:10:05.123+00:00", 1799100605123},
      {"2027-01-04 22:10:05.123Z", std::nullopt},
      {"2027-13-04T22:10:05.123Z", std::nullopt},
      {"2027-01-04T22:10:05.123", std::nullopt},
      {"", std::nullopt},
  };
  // A fraction is read by its place, so .5 is 500 ms. An offset of +00:00 serves as well as Z, but
  // a text with neither is refused, as is a blank in place of the T.
  for (const Case& c : cases) EXPECT_EQ(ParseUtcMs(c.text), c.ms) << c.text;
}

TEST(LogModel, PyramidHoldsTheExtremesAndStatusesOfEveryBlock) {
  // A fixed seed, so a failure comes back with the same rows on the next run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-50, 50);
  LogSeries s;
  LogPyramid& p = s.pyramid;
  // Grown in uneven pieces, as a followed log grows.
  for (const std::size_t to : {std::size_t{5}, std::size_t{31}, std::size_t{33}, std::size_t{1000}, std::size_t{5000}}) {
    while (s.rows() < to) {
      s.value.push_back(noise(random));
      s.raw.push_back(noise(random) * 2);
      // Five rows of the 5000 are over range, so nearly all blocks hold the Ok bit alone and a
      // flag lost or spread on the way up the levels stands out.
      s.status.push_back(s.rows() % 997 == 500 ? SampleStatus::OverRange : SampleStatus::Ok);
    }
    // The whole columns are passed each time, not just the new rows. A last block left partly
    // filled by one call has to be completed by the next.
    p.extend(s.value, s.raw, s.status);
  }
  ASSERT_GE(p.levels(), 3u);
  for (std::size_t k = 0; k < p.levels(); ++k) {
    const std::size_t per = LogPyramid::rowsPerBlock(k);
    // Rounded up, because a partly filled last block counts as a block; its end is cut to the row
    // count below.
    ASSERT_EQ(p.level(k).size(), (s.rows() + per - 1) / per) << k;
    for (std::size_t b = 0; b < p.level(k).size(); ++b) {
      const std::size_t begin = b * per, end = std::min(s.rows(), begin + per);
      float lo = INFINITY, hi = -INFINITY;
      std::uint8_t statuses = 0;
      for (std::size_t i = begin; i < end; ++i) {
        // Rounding to float keeps the order of values, so the least rounded value is the rounded
        // least, and the blocks can be compared for exact equality.
        lo = std::min(lo, static_cast<float>(s.value[i]));
        hi = std::max(hi, static_cast<float>(s.value[i]));
        // One bit per status, at the position of its enum value; the eight bits hold values 0 to
        // 7.
        statuses = static_cast<std::uint8_t>(statuses | (1u << static_cast<unsigned>(s.status[i])));
      }
      ASSERT_EQ(p.level(k)[b].valueMin, lo) << k << " " << b;
      ASSERT_EQ(p.level(k)[b].valueMax, hi) << k << " " << b;
      ASSERT_EQ(p.level(k)[b].statuses, statuses) << k << " " << b;
    }
  }
  // Any span's extremes, through the blocks, are those of its rows.
  std::uniform_int_distribution<std::size_t> at(0, s.rows());
  for (int trial = 0; trial < 200; ++trial) {
    // Both ends are drawn from 0 to rows() inclusive, since end is one past the last row. Equal
    // draws give an empty span, for which ExtremesOf has to match a LogBlock that nothing was
    // added to.
    std::size_t begin = at(random), end = at(random);
    if (begin > end) std::swap(begin, end);
    LogBlock direct;
    for (std::size_t i = begin; i < end; ++i) direct.add(s.value[i], s.raw[i], s.status[i]);
    const LogBlock fast = ExtremesOf(s, begin, end);
    ASSERT_EQ(fast.valueMin, direct.valueMin) << begin << " " << end;
    ASSERT_EQ(fast.okRawMax, direct.okRawMax) << begin << " " << end;
    ASSERT_EQ(fast.statuses, direct.statuses) << begin << " " << end;
  }
  // Levels count from 0, so -1 says that 10 is too little for even the finest level.
  EXPECT_EQ(p.levelFor(10), -1);
  EXPECT_EQ(p.levelFor(32), 0);
  EXPECT_EQ(p.levelFor(200), 1);
}

TEST(LogModel, StatisticsOfASpanTakeItsReadingsOnly) {
  std::string text = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms\n";
  // Eight entries taken by i % 8: rows with remainder 0, 6 or 7 are ok, so each round of eight
  // holds three readings.
  const char* statuses[] = {"ok", "fail", "warm-up", "settling", "over-range", "resumed", "ok", "ok"};
  std::vector<double> okValues;
  for (int i = 0; i < 64; ++i) {
    const int range = i < 30 ? 1000 : 4000;
    // 7919 % 13 is 2, so the values step through 100 to 103 in quarters; row 8 gives 16 % 13 = 3
    // and 100.75. std::to_string writes six decimals, which hold a quarter exactly.
    const double value = 100 + (i * 7919) % 13 * 0.25;
    const char* status = statuses[i % 8];
    text += std::to_string(i) + "," + std::to_string(i * 10) + ".000," + std::to_string(i) + "," + std::to_string(value) +
            ",lux," + status + ",als," + std::to_string(range) + ",16,10\n";
    if (i >= 8 && i < 60 && std::string(status) == "ok") okValues.push_back(value);
  }
  const Read r = ReadText(text);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const LogSeries& s = *r.series[0];
  // Row i lies at i * 10000 µs. Row 8 is exactly on the start and is included; 595000 falls
  // between rows 59 and 60, so last is 60, one past the span.
  const auto [first, last] = s.rowsBetween(80000, 595000);
  ASSERT_EQ(first, 8u);
  ASSERT_EQ(last, 60u);
  const SampleStatistics st = RunStatistics(StatisticsOf(s, first, last));
  double mean = 0;
  for (const double v : okValues) mean += v;
  mean /= static_cast<double>(okValues.size());
  // Worked out in two passes, the mean first and then the squares about it, as a check independent
  // of the running moments.
  double squares = 0;
  for (const double v : okValues) squares += (v - mean) * (v - mean);
  EXPECT_EQ(st.count, 52);
  // Rows 8 to 55 are six rounds of three ok rows and row 56 adds one, 19 in all. Settling,
  // warm-up, over-range and resumed rows are in count but are no readings.
  EXPECT_EQ(st.readings(), static_cast<std::int64_t>(okValues.size()));
  EXPECT_EQ(st.statuses[static_cast<std::size_t>(SampleStatus::OverRange)], 6);  // rows 12, 20, … 52
  EXPECT_EQ(st.failed, 7);  // rows 9, 17, … 57
  EXPECT_NEAR(st.value.mean, mean, 1e-9);
  EXPECT_NEAR(StandardDeviation(st.value), std::sqrt(squares / static_cast<double>(okValues.size() - 1)), 1e-9);
  // The range changes at row 30, inside the span, giving segments of rows 8 to 29 and 30 to 59.
  // The mean and deviation above still run over both.
  EXPECT_EQ(StatisticsOf(s, first, last).Segments.size(), 2u);
}

}  // namespace
}  // namespace corvane::test
