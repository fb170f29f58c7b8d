// The sample log on its own: its lines, the header of a new or empty file, appending,
// the files it refuses, a stalled writer and a file-size limit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <limits>

#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include "measure/SampleLog.h"
#include "support/HeldFifo.h"

namespace corvane::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

LoggedSample Row(std::int64_t index) {
  LoggedSample s;
  s.index = index;
  s.timeUs = 8000 * index + 250;
  s.raw = 1310;
  s.value = 319.82421875;
  s.unit = SampleUnit::Lux;
  s.operation = 5;
  s.range = 1000;
  s.bits = 16;
  s.intervalMs = 8;
  s.utcMs = 1798761600000 + 8 * index;  // 2027-01-01 00:00 UTC
  std::snprintf(s.chip.data(), s.chip.size(), "%s", "LXQ6540");
  return s;
}

TEST(SampleLog, LinesOfEveryKind) {
  struct Case {
    LoggedSample sample;
    const char* line;
  };
  LoggedSample prox = Row(7);
  prox.unit = SampleUnit::ProxIr;
  prox.raw = prox.value = -12;
  prox.operation = 4;
  prox.range = 64000;
  prox.bits = 4;
  prox.intervalMs = 100;
  LoggedSample failed = Row(3);
  failed.raw = failed.value = 0;
  failed.status = SampleStatus::Fail;
  failed.unit = SampleUnit::Counts;
  failed.operation = 6;
  failed.timeUs = 5;
  const auto onBoard = [](LoggedSample& s, const char* path) { std::snprintf(s.board.data(), s.board.size(), "%s", path); };
  onBoard(prox, "1-4.2");
  onBoard(failed, "sim-3");
  std::snprintf(failed.serial.data(), failed.serial.size(), "%s", "SIM-3");
  prox.status = SampleStatus::OverRange;
  prox.utcMs = 4102444799999;  // the last millisecond of 2099
  const Case cases[] = {
      {Row(0), "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-01T00:00:00.000Z,LXQ6540,"},
      {prox, "7,56.250,-12,-12,Prox-IR,over-range,prox-ir,64000,4,100,1-4.2,2099-12-31T23:59:59.999Z,LXQ6540,"},
      {failed, "3,0.005,0,0,counts,fail,ir,1000,16,8,sim-3,2027-01-01T00:00:00.024Z,LXQ6540,SIM-3"},
  };
  for (const Case& c : cases) EXPECT_EQ(SampleLogLine(c.sample).toStdString(), c.line);
  const char* const names[] = {"off", "als-once", "ir-once", "prox-once", "prox-ir", "als", "ir", "prox"};
  for (std::uint8_t op = 0; op < 8; ++op) EXPECT_EQ(SampleOperationName(op).toStdString(), names[op]);
}

// JSON has no word for a value that is no number: such a value is written as null.
TEST(SampleLog, JsonLinesWriteNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double raw, value;
    const char* rawText;
    const char* valueText;
  } cases[] = {
      {1310, 319.82421875, "\"raw_count\":1310,", "\"value\":319.82421875,"},
      {nan, nan, "\"raw_count\":null,", "\"value\":null,"},
      {-12, inf, "\"raw_count\":-12,", "\"value\":null,"},
      {-inf, 0, "\"raw_count\":null,", "\"value\":0,"},
  };
  for (const auto& c : cases) {
    LoggedSample sample = Row(2);
    sample.raw = c.raw;
    sample.value = c.value;
    const QString line = SampleJsonLine(sample);
    EXPECT_TRUE(line.contains(QLatin1String(c.rawText))) << line.toStdString();
    EXPECT_TRUE(line.contains(QLatin1String(c.valueText))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1String("nan"), Qt::CaseInsensitive) || line.contains(QLatin1String("inf")))
        << line.toStdString();
  }
}

// Half a queue's worth of rows wakes the writer at once, without waiting for the
// flush that comes every 100 ms.
TEST(SampleLog, HalfAQueueIsWrittenWithoutWaitingForTheFlush) {
  QTemporaryDir dir;
  QString error;
  auto log = SampleLog::open(dir.filePath(QStringLiteral("log.csv")), &error, SampleLog::Options{64});
  ASSERT_TRUE(log);
  // One row goes at a flush; the next flush is 100 ms after it.
  log->take(Row(0));
  QElapsedTimer waited;
  waited.start();
  while (log->rowsWritten() < 1 && waited.elapsed() < 5000) QThread::usleep(200);
  ASSERT_EQ(log->rowsWritten(), 1);
  waited.restart();
  for (int i = 1; i <= 32; ++i) log->take(Row(i));
  while (log->rowsWritten() < 33 && waited.elapsed() < 5000) QThread::usleep(200);
  EXPECT_EQ(log->rowsWritten(), 33);
  EXPECT_LT(waited.elapsed(), 60) << "the flush would have come after about 100 ms";
  EXPECT_TRUE(log->close().isEmpty());
}

// The chip type and the serial number come from the program's link; a serial number's
// characters that a CSV field or a JSON string would need quoted are written as '_'.
TEST(SampleLog, ChipSerialAndTimeOfTheSample) {
  Program p;
  p.shell.DeviceType = QStringLiteral("LXQ6547");
  p.link.BoardSerial = "0042,A\"7\\";
  p.link.BoardPath = "1-4.2";
  const LoggedSample s = LoggedSampleOf(p, 12, 96000, 2048, 500, SampleUnit::Lux, SampleStatus::Ok, 8, 1798848605123);
  EXPECT_EQ(SampleLogLine(s).section(QLatin1Char(','), 10).toStdString(), "1-4.2,2027-01-02T00:10:05.123Z,LXQ6547,0042_A_7_");
  EXPECT_TRUE(SampleJsonLine(s).endsWith(
      QStringLiteral(",\"board\":\"1-4.2\",\"utc\":\"2027-01-02T00:10:05.123Z\",\"chip\":\"LXQ6547\",\"serial\":\"0042_A_7_\"}")))
      << SampleJsonLine(s).toStdString();
  EXPECT_EQ(SerialForOutputs("SIM-1"), "SIM-1");
}

// A new file and an empty one get the header; a file with rows gets none again.
TEST(SampleLog, HeaderOnlyWhenNewOrEmptyThenAppends) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  for (int round = 0; round < 2; ++round) {
    QString error;
    auto log = SampleLog::open(path, &error);
    ASSERT_TRUE(log) << error.toStdString();
    log->take(Row(round));
    EXPECT_TRUE(log->close().isEmpty());
    EXPECT_EQ(log->rowsWritten(), 1);
  }
  EXPECT_EQ(ReadAll(path).toStdString(),
            "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial\r\n"
            "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-01T00:00:00.000Z,LXQ6540,\r\n"
            "1,8.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-01T00:00:00.008Z,LXQ6540,\r\n");
  const QString empty = dir.filePath(QStringLiteral("empty.csv"));
  QFile f(empty);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QString error;
  auto log = SampleLog::open(empty, &error);
  ASSERT_TRUE(log);
  log->close();
  EXPECT_EQ(ReadAll(empty).toStdString(),
            "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial\r\n");
}

// What an append finds at the file's start and end: a last row cut short (a power cut)
// stays as it was and the rows start on a new line; a log of the earlier layout goes on
// in it; a file whose first line is not a header of ours is refused as it is.
TEST(SampleLog, AppendsFitWhatTheFileHolds) {
  const QByteArray header = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial\r\n";
  const QByteArray row = "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-01T00:00:00.000Z,LXQ6540,";
  const QByteArray appended = "5,40.250,1310,319.82421875,lux,ok,als,1000,16,8,,2027-01-01T00:00:00.040Z,LXQ6540,\r\n";
  const QByteArray earlier = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms\r\n";
  const QByteArray eleven = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\r\n";
  const struct {
    const char* name;
    QByteArray before;
    QByteArray after;  // empty: refused, the file as it was
    const char* says;  // part of the error, or of the note
  } cases[] = {
      {"last row cut", header + "0,0.250,1310,319.8", header + "0,0.250,1310,319.8\r\n" + appended, ""},
      {"last row cut after its CR", header + row + "\r", header + row + "\r\r\n" + appended, ""},
      {"earlier layout", earlier + "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8\r\n",
       earlier + "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8\r\n5,40.250,1310,319.82421875,lux,ok,als,1000,16,8\r\n",
       "is a sample log of an earlier layout: its rows go on in that layout, without the columns board,utc,chip,serial."},
      {"the layout before utc, chip and serial", eleven + "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8,\r\n",
       eleven + "0,0.250,1310,319.82421875,lux,ok,als,1000,16,8,\r\n5,40.250,1310,319.82421875,lux,ok,als,1000,16,8,\r\n",
       "is a sample log of an earlier layout: its rows go on in that layout, without the columns utc,chip,serial."},
      {"a text file", "hello\r\nworld\r\n", {},
       ": its first line \"hello\" is not a sample log header, so rows of the log would not fit it"},
      {"a measurement file", "Collect Reg0:&hA0 :Reg1 &h00,Interval 8, 12-17-2026,11:41:33, Qty 9\r\n", {},
       ": its first line \"Collect Reg0:&hA0 :Reg1 &h00,Interval 8, 12-17-2026,11:41:33, Qty 9\" is not a sample log header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.before);
    f.close();
    QString error;
    auto log = SampleLog::open(path, &error);
    if (c.after.isEmpty()) {
      EXPECT_EQ(log, nullptr);
      EXPECT_TRUE(error.startsWith(path + QString::fromUtf8(c.says))) << error.toStdString();
      EXPECT_EQ(ReadAll(path), c.before);
      continue;
    }
    ASSERT_TRUE(log) << error.toStdString();
    EXPECT_TRUE(log->layoutNote().contains(QString::fromUtf8(c.says))) << log->layoutNote().toStdString();
    EXPECT_EQ(log->layoutNote().isEmpty(), *c.says == 0);
    log->take(Row(5));
    EXPECT_TRUE(log->close().isEmpty());
    EXPECT_EQ(ReadAll(path).toStdString(), c.after.toStdString());
  }
}

// Refused at once, with the reason: a folder, a FIFO nobody reads, a missing folder.
TEST(SampleLog, RefusedTargets) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    QString path;
    QString error;
  };
  const Case cases[] = {
      {dir.path(), dir.path() + QStringLiteral(": Is a directory")},
      {fifo, fifo + QStringLiteral(": nothing is reading this FIFO (No such device or address)")},
      {dir.filePath(QStringLiteral("no/log.csv")), dir.filePath(QStringLiteral("no/log.csv")) + QStringLiteral(": No such file or directory")},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_EQ(SampleLog::open(c.path, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

// A writer that takes nothing: the queue holds its capacity, the rest is dropped and
// counted; at the close what the queue held is written.
TEST(SampleLog, StalledWriterDropsAndCountsWhatTheQueueCannotHold) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  QString error;
  auto log = SampleLog::open(path, &error, SampleLog::Options{8});
  ASSERT_TRUE(log);
  log->stallWriter(true);
  for (int i = 0; i < 20; ++i) log->take(Row(i));
  EXPECT_EQ(log->rowsDropped(), 12);
  EXPECT_EQ(log->rowsTaken(), 20);
  EXPECT_TRUE(log->close().isEmpty());
  EXPECT_EQ(log->rowsWritten(), 8);
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  ASSERT_EQ(lines.size(), 1 + 8 + 1);
  EXPECT_TRUE(lines[8].startsWith("7,"));
}

// A file that may not grow past 1000 bytes (SIGXFSZ ignored, as the program would see
// a full disk): the writer stops with the system's reason and the rows written; the
// file ends with a whole row; rows after the stop are neither queued nor dropped.
TEST(SampleLog, FileSizeLimitStopsTheWriterOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  QString error;
  auto log = SampleLog::open(path, &error);
  ASSERT_TRUE(log);
  QStringList said;
  log->stopped = [&](const QString& m) { said << m; };
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (int i = 0; i < 100; ++i) log->take(Row(i));
  QElapsedTimer t;
  t.start();
  while (!log->isStopped() && t.elapsed() < 10000) QThread::msleep(5);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_TRUE(log->isStopped());
  for (int i = 100; i < 110; ++i) log->take(Row(i));
  log->take(Row(110));
  EXPECT_EQ(log->rowsDropped(), 0);
  const QByteArray bytes = ReadAll(path);
  EXPECT_LE(bytes.size(), 1000);
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  const std::int64_t rows = bytes.count('\n') - 1;
  EXPECT_EQ(log->rowsWritten(), rows);
  const QString expected =
      QStringLiteral("Logging every sample stopped: %1: File too large. %2 rows were written to it.").arg(path).arg(rows);
  EXPECT_EQ(said, QStringList{expected});
  EXPECT_TRUE(log->close().isEmpty()) << "said once, through stopped";
  EXPECT_EQ(said.size(), 1);
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// Rows the file does not take for the give-up time: the log is given up once, with the
// rows written and not; the rows after it are not queued, and the close does not wait.
TEST(SampleLog, StorageThatStopsAnsweringIsGivenUp) {
  QTemporaryDir dir;
  HeldFifo fifo(dir.filePath(QStringLiteral("stalled.csv")));
  ASSERT_GE(fifo.reader, 0);
  QString error;
  SampleLog::Options options;
  options.giveUpAfter = std::chrono::milliseconds(300);
  auto log = SampleLog::open(fifo.path, &error, options);
  ASSERT_TRUE(log) << error.toStdString();
  QStringList said;
  std::int64_t takenAtStop = 0;
  log->stopped = [&](const QString& m) {
    said << m;
    takenAtStop = log->rowsTaken();
  };
  QElapsedTimer t;
  t.start();
  int taken = 0;
  // More than the pipe holds, ten rows a millisecond until the log gives up.
  while (!log->isStopped() && t.elapsed() < 10000) {
    for (int i = 0; i < 10; ++i) log->take(Row(taken++));
    QThread::msleep(1);
  }
  ASSERT_TRUE(log->isStopped());
  ASSERT_EQ(said.size(), 1);
  const std::int64_t written = log->rowsWritten();
  EXPECT_GT(written, 0);
  EXPECT_EQ(said[0], QStringLiteral("The sample log %1 stopped accepting data: %2 rows written, %3 not.")
                         .arg(fifo.path)
                         .arg(written)
                         .arg(takenAtStop - written))
      << said[0].toStdString();
  for (int i = 0; i < 50; ++i) log->take(Row(taken++));
  EXPECT_EQ(log->rowsDropped(), 0);
  t.restart();
  EXPECT_TRUE(log->close().isEmpty()) << "said once, when it was given up";
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(log->rowsWritten(), written);
}

// The close gives the rows still queued the give-up time at most, and a stop request
// shortens that to the hurried close: a program asked to end is not held by its log.
TEST(SampleLog, CloseOfALogThatTakesNothingIsBounded) {
  QTemporaryDir dir;
  for (const bool stopAsked : {false, true}) {
    HeldFifo fifo(dir.filePath(QStringLiteral("f%1").arg(stopAsked)));
    ASSERT_GE(fifo.reader, 0);
    std::atomic<int> stop{stopAsked ? SIGINT : 0};
    SampleLog::Options options;
    options.giveUpAfter = std::chrono::milliseconds(2000);
    options.stopRequest = &stop;
    QString error;
    auto log = SampleLog::open(fifo.path, &error, options);
    ASSERT_TRUE(log);
    // Far more than the pipe holds.
    for (int i = 0; i < 5000; ++i) log->take(Row(i));
    QElapsedTimer t;
    t.start();
    const QString message = log->close();
    const qint64 took = t.elapsed();
    EXPECT_LT(took, (stopAsked ? SampleLog::kHurriedClose.count() : 2000) + 500);
    EXPECT_GE(took, stopAsked ? 0 : 1500) << "rows still queued are waited for";
    EXPECT_TRUE(log->isStopped());
    EXPECT_TRUE(message.startsWith(QStringLiteral("The sample log %1 stopped accepting data: ").arg(fifo.path)))
        << message.toStdString();
    EXPECT_LT(log->rowsWritten(), 5000);
  }
}

}  // namespace
}  // namespace corvane::test
