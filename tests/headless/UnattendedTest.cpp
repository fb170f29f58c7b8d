// Runs left alone, as real processes with no display: what a service manager's SIGTERM,
// a closed terminal's SIGHUP and Ctrl-C leave behind; a long pacing wait or delay row
// that a signal ends at once; a sample log on storage that stops answering or fills up.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <algorithm>
#include <cmath>
#include <functional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/HeldFifo.h"

namespace corvane::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whole CR LF lines of a log, the header first; a line cut short counts in `cut`.
QList<QByteArray> LogLines(const QString& path, int* cut = nullptr) {
  QList<QByteArray> lines = ReadAll(path).split('\n');
  if (cut) *cut = lines.last().isEmpty() ? 0 : 1;
  lines.removeLast();
  return lines;
}

struct Ended {
  int status = -1;   // -1: killed by a signal, or still running after the wait
  qint64 afterMs = -1;  // from the signal to the end
  QByteArray out, err;
};

// The program started with `args`; `ready` is asked every 20 ms until it says the run is
// where the signals should reach it (at most 20 s), then each of `stops` is sent.
class Child {
 public:
  explicit Child(const QStringList& args, std::function<void(QProcess&)> setUp = nullptr) {
    program_.setProcessEnvironment(EnvironmentWithoutDisplay());
    program_.setStandardInputFile(QProcess::nullDevice());
    if (setUp) setUp(program_);
    program_.start(QStringLiteral(CORVANE_APP_PATH), args);
    program_.waitForStarted(10000);
  }
  ~Child() {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
  }
  bool waitUntil(const std::function<bool()>& ready) {
    const QDeadlineTimer limit(20000);
    while (!limit.hasExpired() && program_.state() == QProcess::Running) {
      out_ += program_.readAllStandardOutput();
      if (ready()) return true;
      program_.waitForFinished(20);
    }
    return false;
  }
  const QByteArray& out() const { return out_; }
  Ended signal(std::initializer_list<int> stops, int waitMs = 20000) {
    QElapsedTimer t;
    t.start();
    // A gap between them: a signal sent while the same one is pending is merged with it.
    bool first = true;
    for (const int s : stops) {
      if (!first) program_.waitForFinished(150);
      first = false;
      if (program_.state() == QProcess::Running) ::kill(static_cast<pid_t>(program_.processId()), s);
    }
    return finish(waitMs, &t);
  }
  Ended finish(int waitMs = 60000, QElapsedTimer* since = nullptr) {
    Ended e;
    if (program_.state() != QProcess::NotRunning && !program_.waitForFinished(waitMs)) return e;
    if (since) e.afterMs = since->elapsed();
    e.status = program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    e.out = out_ + program_.readAllStandardOutput();
    e.err = program_.readAllStandardError();
    return e;
  }

 private:
  QProcess program_;
  QByteArray out_;
};

struct SignalCase {
  int signal;
  int status;
};
const SignalCase kSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

class Unattended : public ::testing::Test {
 protected:
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
};

// collect with a block, a log and the statistics: each signal ends it as Ctrl-C does,
// the block whole, the log whole with every sample, the statistics on standard error.
TEST_F(Unattended, EachSignalEndsACollectionWithItsFilesWhole) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    const QString out = path("o.txt"), log = path("l.csv");
    QFile::remove(out);
    QFile::remove(log);
    Child run({"collect", "--simulate", "--samples", "999", "--interval", "20", "--out", out, "--log", log});
    ASSERT_TRUE(run.waitUntil([&] { return LogLines(log).size() > 40; }));
    const Ended e = run.signal({c.signal});
    ASSERT_EQ(e.status, c.status) << e.err.toStdString();
    EXPECT_LT(e.afterMs, 1000);
    EXPECT_TRUE(e.err.contains("Statistics of ")) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains("The collection was interrupted after ")) << e.err.toStdString();
    const QList<QByteArray> block = ReadAll(out).split('\n');
    ASSERT_GE(block.size(), 3);
    EXPECT_TRUE(block[0].startsWith("Collect Reg0:")) << block[0].toStdString();
    EXPECT_EQ(block[block.size() - 2], "END\r");
    int cut = 0;
    const QList<QByteArray> rows = LogLines(log, &cut);
    EXPECT_EQ(cut, 0);
    EXPECT_TRUE(e.err.contains("Statistics of " + QByteArray::number(rows.size() - 1) + " samples"))
        << e.err.toStdString() << rows.size();
  }
}

// script: a delay row of 30 s ends within a slice of the signal; the pass ends there and
// the CSV holds what ran.
TEST_F(Unattended, EachSignalEndsAScriptInsideItsDelayRow) {
  const QString script = path("s.txt");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("04,,00\r\n`w30000\r\n05,,00\r\n");
  }
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    const QString csv = path("s.csv");
    Child run({"script", script, "--simulate", "--csv", csv});
    QElapsedTimer delayed;
    ASSERT_TRUE(run.waitUntil([&] {
      if (!delayed.isValid() && run.out().contains("001  ")) delayed.start();
      return delayed.isValid() && delayed.elapsed() > 300;  // inside the delay row
    }));
    const Ended e = run.signal({c.signal});
    ASSERT_EQ(e.status, c.status) << e.err.toStdString();
    EXPECT_LT(e.afterMs, 1000);
    EXPECT_FALSE(e.out.contains("003  ")) << e.out.toStdString();
    EXPECT_TRUE(ReadAll(csv).endsWith("END\r\n"));
  }
}

// registers on slow transfers: each signal ends the run after the access in progress.
TEST_F(Unattended, EachSignalEndsARegistersRun) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    Child run({"registers", "--simulate", "--sim-latency", "400"});
    ASSERT_TRUE(run.waitUntil([&] { return run.out().contains("R0 "); }));
    const Ended e = run.signal({c.signal});
    ASSERT_EQ(e.status, c.status) << e.err.toStdString();
    EXPECT_LT(e.afterMs, 1500);
    EXPECT_FALSE(e.out.contains("R8 ")) << e.out.toStdString();
    EXPECT_TRUE(e.err.contains("Interrupted")) << e.err.toStdString();
  }
}

// Ctrl-C inside a 10 s pacing wait ends the run at once, with no sample taken after it.
TEST_F(Unattended, CtrlCInsideALongPacingWaitEndsTheRunAtOnce) {
  const QString log = path("l.csv");
  Child run({"collect", "--simulate", "--interval", "10000", "--duration", "60s", "--log", log});
  QElapsedTimer started;
  started.start();
  ASSERT_TRUE(run.waitUntil([&] { return LogLines(log).size() == 1 && started.elapsed() > 1500; }));
  const Ended e = run.signal({SIGINT});
  ASSERT_EQ(e.status, 130) << e.err.toStdString();
  EXPECT_LT(e.afterMs, 1000);
  EXPECT_EQ(LogLines(log).size(), 1) << "a pass stopped in its wait takes no sample";
  EXPECT_TRUE(e.err.contains("interrupted after 0 samples")) << e.err.toStdString();
}

// A log that stops taking data is given up with its message; the run ends at its time
// with status 2.
TEST_F(Unattended, StalledStorageIsGivenUpAndTheRunEndsAtItsTime) {
  HeldFifo fifo(path("stalled.csv"));
  ASSERT_GE(fifo.reader, 0);
  Child run({"collect", "--simulate", "--duration", "7s", "--log", fifo.path});
  QElapsedTimer t;
  t.start();
  const Ended e = run.finish(30000);
  ASSERT_EQ(e.status, 2) << e.err.toStdString();
  EXPECT_LT(t.elapsed(), 7000 + 4000);
  EXPECT_TRUE(e.err.contains("The sample log " + QFile::encodeName(fifo.path) + " stopped accepting data: "))
      << e.err.toStdString();
}

// Ctrl-C ends a run on stalled storage within a second (status 2: the log lost rows).
TEST_F(Unattended, CtrlCEndsARunOnStalledStorageWithinASecond) {
  HeldFifo fifo(path("stalled.csv"));
  ASSERT_GE(fifo.reader, 0);
  Child run({"collect", "--simulate", "--interval", "2", "--duration", "60s", "--log", fifo.path});
  // The Ctrl-C comes once the pipe is full (it has taken more than 32 KiB and nothing
  // for half a second), before the log is given up.
  int last = -1;
  QElapsedTimer still;
  ASSERT_TRUE(run.waitUntil([&] {
    int queued = 0;
    if (::ioctl(fifo.reader, FIONREAD, &queued) != 0) return false;
    if (queued != last) {
      last = queued;
      still.start();
    }
    return queued > 32768 && still.elapsed() > 500;
  }));
  const Ended e = run.signal({SIGINT});
  EXPECT_LT(e.afterMs, 1000);
  EXPECT_EQ(e.status, 2) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains("stopped accepting data")) << e.err.toStdString();
}

// A log that stops on a full disk (here: a file-size limit, met early or at the very
// end) exits 2 on either clock, every time, as does a device that takes nothing.
TEST_F(Unattended, ALogNotWrittenWholeIsStatusTwoWheneverItIsFound) {
  struct Case {
    const char* name;
    QStringList args;
    rlim_t limit;  // bytes; 0 for none
  };
  const Case cases[] = {
      {"device full", {"--sim-virtual-time", "--samples", "3000", "--log", "/dev/full"}, 0},
      {"device full, real clock", {"--samples", "30", "--interval", "10", "--log", "/dev/full"}, 0},
      {"limit early", {"--sim-virtual-time", "--samples", "3000"}, 20000},
      {"limit met at the close", {"--sim-virtual-time", "--samples", "300"}, 8000},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(c.name);
      const QString log = path("limited.csv");
      QFile::remove(log);
      QStringList args = QStringList{"collect", "--simulate"} + c.args;
      if (c.limit) args << "--log" << log;
      Child run(args, [&](QProcess& p) {
        if (!c.limit) return;
        const rlim_t limit = c.limit;
        p.setChildProcessModifier([limit] {
          std::signal(SIGXFSZ, SIG_IGN);  // a full disk: the write fails, the program lives
          rlimit small{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &small);
        });
      });
      const Ended e = run.finish();
      EXPECT_EQ(e.status, 2) << e.err.toStdString();
      EXPECT_TRUE(e.err.contains("Logging every sample stopped: ")) << e.err.toStdString();
    }
  }
}

// Rows on standard output go through a queue: a reader that starts reading only after
// 3 s leaves no hole in the samples' times.
TEST_F(Unattended, ASlowStandardOutputReaderNeverDelaysASample) {
  HeldFifo fifo(path("rows.csv"));
  ASSERT_GE(fifo.reader, 0);
  // A small pipe: the rows of a second fill it.
  ASSERT_GT(::fcntl(fifo.reader, F_SETPIPE_SZ, 4096), 0);
  Child run({"collect", "--simulate", "--duration", "5s", "--format", "csv"},
            [&](QProcess& p) { p.setStandardOutputFile(fifo.path); });
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(run.waitUntil([&] { return t.elapsed() > 3000; }));
  QByteArray rows;
  const auto drain = [&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fifo.reader, buffer, sizeof buffer)) > 0;) rows.append(buffer, n);
  };
  ASSERT_TRUE(run.waitUntil([&] {
    drain();
    return false;
  }) == false);
  const Ended e = run.finish();
  drain();
  ASSERT_EQ(e.status, 0) << e.err.toStdString();
  QList<QByteArray> lines = rows.split('\n');
  lines.removeLast();
  ASSERT_GT(lines.size(), 100);
  double previous = -1, widest = 0;
  for (int i = 1; i < lines.size(); ++i) {
    const double time = lines[i].split(',').value(1).toDouble();
    if (previous >= 0) widest = std::max(widest, time - previous);
    previous = time;
  }
  EXPECT_LT(widest, 200.0) << "the widest gap between two samples, in ms";
}

// A reader that never reads: what found the queue full is counted and said, the run
// ends at its end all the same (the rows still queued waited for 5 s at most), status 2.
TEST_F(Unattended, RowsThatFoundTheQueueFullAreCountedAndStatusTwo) {
  HeldFifo fifo(path("rows.jsonl"));
  ASSERT_GE(fifo.reader, 0);
  Child run({"collect", "--simulate", "--sim-virtual-time", "--samples", "40000", "--format", "jsonl"},
            [&](QProcess& p) { p.setStandardOutputFile(fifo.path); });
  QElapsedTimer t;
  t.start();
  const Ended e = run.finish(30000);
  EXPECT_LT(t.elapsed(), 15000);
  ASSERT_EQ(e.status, 2) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains("Standard output dropped ")) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains(" of 40000 rows: its reader did not keep up.")) << e.err.toStdString();
}

// --summary on the virtual clock: one summary a period, whose counts add up to the
// log's rows; in the jsonl stream each period's object comes right after its last row.
// --reconnect: the board pulled out 400 transfers in and back 3 s later. The pass that
// found it gone and its absence are no rows; the first sample back is `resumed`, the
// indexes run on, the run reaches its time and is a success. A wait shorter than the
// absence ends the run as a lost board always did (status 1); so does a run without it.
TEST_F(Unattended, AReconnectedBoardGoesOnWithItsSettings) {
  const QStringList run = {"collect",  "--simulate", "--sim-virtual-time", "--sim-fault", "unplug=400,replug=3000",
                           "--duration", "60s", "--range", "4000"};
  const QString log = path("rc.csv");
  const Ended back = Child(run + QStringList{"--reconnect", "--log", log}).finish();
  ASSERT_EQ(back.status, 0) << back.err.toStdString();
  EXPECT_EQ(back.err.count("Board sim-1 was away for 3.0 s"), 1) << back.err.toStdString();
  EXPECT_TRUE(back.err.contains("1 resumed, 0 failed")) << back.err.toStdString();
  const QList<QByteArray> lines = LogLines(log);
  ASSERT_GT(lines.size(), 1000);
  int resumed = 0;
  double lastMs = 0, gapMs = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> row = lines[i].split(',');
    ASSERT_GT(row.size(), 7) << lines[i].toStdString();
    EXPECT_EQ(row[0].toLongLong(), i - 1) << "indexes run on";
    EXPECT_NE(row[5], "fail") << lines[i].toStdString();
    EXPECT_EQ(row[7], "4000") << "the range is written again";
    const double ms = row[1].toDouble();
    if (row[5] == "resumed") {
      ++resumed;
      gapMs = ms - lastMs;
    }
    lastMs = ms;
  }
  EXPECT_EQ(resumed, 1);
  EXPECT_GE(gapMs, 3000.0) << "no row for the absence";
  EXPECT_GE(lastMs, 60000.0);

  const Ended tooShort = Child(run + QStringList{"--reconnect", "--reconnect-wait", "2s", "--log", path("short.csv")}).finish();
  EXPECT_EQ(tooShort.status, 1) << tooShort.err.toStdString();
  EXPECT_TRUE(tooShort.err.contains("Board sim-1 did not come back within 2 s.")) << tooShort.err.toStdString();
  EXPECT_TRUE(tooShort.err.contains("0 failed")) << tooShort.err.toStdString();
  const Ended without = Child(run + QStringList{"--log", path("without.csv")}).finish();
  EXPECT_EQ(without.status, 1) << without.err.toStdString();
  EXPECT_EQ(LogLines(path("without.csv")).size(), LogLines(path("short.csv")).size());

  // Gone while the panel is set up: waited for the same way; the block is written.
  const QString block = path("b.txt");
  const Ended setUp = Child({"collect", "--simulate", "--sim-virtual-time", "--sim-fault", "unplug=3,replug=1500",
                             "--reconnect", "--samples", "20", "--range", "4000", "--out", block})
                          .finish();
  EXPECT_EQ(setUp.status, 0) << setUp.err.toStdString();
  EXPECT_TRUE(setUp.err.contains("Board sim-1 was away for")) << setUp.err.toStdString();
  EXPECT_TRUE(ReadAll(block).contains(", Qty 20\r\n")) << ReadAll(block).toStdString();
}

TEST_F(Unattended, SummariesEachPeriodAddUpToTheRun) {
  const QString log = path("l.csv");
  Child run({"collect", "--simulate", "--sim-virtual-time", "--sim-vary", "--duration", "10m", "--summary", "1m", "--log", log});
  const Ended e = run.finish();
  ASSERT_EQ(e.status, 0) << e.err.toStdString();
  std::int64_t counted = 0;
  int summaries = 0;
  for (const QByteArray& line : e.err.split('\n')) {
    if (!line.startsWith("Summary ")) continue;
    ++summaries;
    EXPECT_TRUE(line.startsWith("Summary " + QByteArray::number(summaries) + " (" + QByteArray::number((summaries - 1) * 60) +
                                " s to " + QByteArray::number(summaries * 60) + " s): Statistics of "))
        << line.toStdString();
    EXPECT_TRUE(line.contains("; value (lux): mean ") && line.contains(" Raw count: mean ")) << line.toStdString();
    counted += line.mid(line.indexOf("Statistics of ") + 14).split(' ').first().toLongLong();
  }
  EXPECT_EQ(summaries, 10);
  EXPECT_EQ(counted, LogLines(log).size() - 1);

  Child json({"collect", "--simulate", "--sim-virtual-time", "--duration", "3s", "--interval", "100", "--summary", "1s",
              "--format", "jsonl"});
  const Ended j = json.finish();
  ASSERT_EQ(j.status, 0) << j.err.toStdString();
  EXPECT_FALSE(j.err.contains("Summary ")) << "with jsonl the summaries are in the stream";
  int period = 0, rowsSince = 0;
  double lastTime = 0;
  for (const QByteArray& line : j.out.split('\n')) {
    if (line.startsWith("{\"summary\":")) {
      ++period;
      EXPECT_TRUE(line.startsWith("{\"summary\":{\"period\":" + QByteArray::number(period) + ",\"from_ms\":" +
                                  QByteArray::number((period - 1) * 1000) + ",\"to_ms\":" + QByteArray::number(period * 1000) +
                                  ",\"samples\":" + QByteArray::number(rowsSince) + ","))
          << line.toStdString();
      EXPECT_LE(lastTime, period * 1000.0);
      rowsSince = 0;
    } else if (line.startsWith("{\"index\":")) {
      const int at = line.indexOf("\"time_ms\":") + 10;
      lastTime = line.mid(at, line.indexOf(',', at) - at).toDouble();
      EXPECT_GT(lastTime, period * 1000.0) << "a row after its period's summary";
      ++rowsSince;
    }
  }
  // The run ends at its first sample at or past 3 s: that sample's period is the last.
  EXPECT_EQ(period, static_cast<int>(std::ceil(lastTime / 1000.0))) << lastTime;
  EXPECT_GE(period, 3);

  Child refused({"collect", "--simulate", "--samples", "20", "--summary", "1m"});
  EXPECT_EQ(refused.finish().status, 2);
}

// --log-rotate: by time on the virtual clock, five files of two minutes whose rows
// together are those of one unrotated run, each whole with its header; by size, files
// that stay under the size, numbered when the pattern gives them one name.
TEST_F(Unattended, ALogRotatedByTimeOrSizeHoldsEveryRowOnce) {
  const QStringList run = {"collect", "--simulate", "--sim-virtual-time", "--duration", "10m"};
  ASSERT_EQ(Child(run + QStringList{"--log", path("one.csv")}).finish().status, 0);
  const int unrotated = LogLines(path("one.csv")).size() - 1;
  ASSERT_GT(unrotated, 1000);
  const Ended e = Child(run + QStringList{"--log-rotate", "2m", "--log", path("run-{board}-{date}-{time}.csv")}).finish();
  ASSERT_EQ(e.status, 0) << e.err.toStdString();
  QStringList files = QDir(dir.path()).entryList({"run-sim-1-*.csv"}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 5) << files.join(' ').toStdString();
  qint64 rows = 0, nextIndex = 0;
  for (const QString& name : files) {
    int cut = 0;
    const QList<QByteArray> lines = LogLines(dir.filePath(name), &cut);
    EXPECT_EQ(cut, 0);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("index,time_ms,")) << name.toStdString();
    EXPECT_EQ(lines[1].split(',').first().toLongLong(), nextIndex) << name.toStdString();
    nextIndex = lines.last().split(',').first().toLongLong() + 1;
    rows += lines.size() - 1;
  }
  EXPECT_EQ(rows, unrotated);

  const Ended sized = Child({"collect", "--simulate", "--sim-virtual-time", "--samples", "3000", "--log-rotate", "100kB",
                             "--log", path("size-{date}.csv")})
                          .finish();
  ASSERT_EQ(sized.status, 0) << sized.err.toStdString();
  files = QDir(dir.path()).entryList({"size-*.csv"}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 2) << files.join(' ').toStdString();
  rows = 0;
  for (const QString& name : files) {
    EXPECT_LE(QFileInfo(dir.filePath(name)).size(), 100000) << name.toStdString();
    rows += LogLines(dir.filePath(name)).size() - 1;
  }
  EXPECT_EQ(rows, 3000);
  EXPECT_EQ(Child({"collect", "--simulate", "--samples", "30", "--log-rotate", "1h"}).finish().status, 2);
}

// The windowed program: SIGTERM and SIGHUP act as the panel's "Exit" (the link shut
// down, as the trace's last lines show) and the program ends with 143 or 129.
TEST_F(Unattended, SignalsToTheWindowsActAsExit) {
  for (const SignalCase& c : {kSignals[1], kSignals[2]}) {
    SCOPED_TRACE(c.signal);
    const QString trace = path(c.signal == SIGTERM ? "term.txt" : "hup.txt");
    Child run({"--simulate", "--chip", "LXQ6540", "--usb-trace", trace}, [](QProcess& p) {
      QProcessEnvironment env = EnvironmentWithoutDisplay();
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      p.setProcessEnvironment(env);
    });
    // The panel's load writes the chip's registers.
    ASSERT_TRUE(run.waitUntil([&] { return ReadAll(trace).count("OUT pipe=2") >= 4; }));
    const Ended e = run.signal({c.signal});
    ASSERT_EQ(e.status, c.status) << e.err.toStdString();
    const QByteArray lines = ReadAll(trace).trimmed();
    EXPECT_TRUE(lines.mid(lines.lastIndexOf('\n') + 1).contains(" Uninit status=0 "))
        << "the link is shut down on the way out: " << lines.right(300).toStdString();
  }
}

}  // namespace
}  // namespace corvane::test
