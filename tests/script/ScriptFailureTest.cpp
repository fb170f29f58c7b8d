// Scripts where something goes wrong: transfers that fail (what the row reports),
// long delays slept whole in the windows and cut short by a stop request, wildcard reads with nothing behind them, and
// script files that are pipes, FIFOs, too large or end their lines in any way.
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScriptRig.h"
#include "core/WholeFileReader.h"
#include "panel/PanelFixture.h"
#include "script/form/frmScriptOps.h"
#include <QAbstractButton>
#include <QAction>

namespace corvane::test {
namespace {

using namespace corvane::script;

// Every row outcome of a run, by row.
std::map<int, RowOutcome> RunAll(ScriptRig& s) {
  std::map<int, RowOutcome> outcomes;
  s.engine.rowRun = [&](const RowOutcome& o) { outcomes[o.row] = o; };
  s.engine.cmdExecAll();
  s.engine.rowRun = nullptr;
  return outcomes;
}

TEST(ScriptFailure, EveryFailedTransferIsReportedWithWhatWasAskedAndWhatCameBack) {
  const struct {
    const char* name;
    std::function<void(ScriptRig&)> fault;
    const char* write;  // what the write row reports
    const char* read;   // what the read row reports
  } cases[] = {
      {"device does not answer", [](ScriptRig& s) { s.rig.board.setChipAddress(0x8A); },
       "write to register 04: expected reply status 03, got 00 (the device did not answer)",
       "read of register 04: expected reply status 01, got 00 (the device did not answer)"},
      {"replies withheld", [](ScriptRig& s) { s.rig.usb.faults().withholdReplies = true; },
       "write to register 04: no reply (time-out)", "read of register 04: expected 1 byte of data, got 0 (time-out)"},
      {"empty replies", [](ScriptRig& s) { s.rig.usb.faults().shortReplyBytes = 0; }, "write to register 04: an empty reply",
       "read of register 04: expected 1 byte of data, got 0"},
      {"short read reply", [](ScriptRig& s) { s.rig.usb.faults().shortReplyBytes = 1; }, "",
       "read of register 04: expected 1 byte of data, got 0"},
      {"link down", [](ScriptRig& s) { s.p().link.UsbLinkReady = false; },
       "write to register 04: not sent, the board link is down", "read of register 04: not sent, the board link is down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRig s;
    s.load({"04,12", "04,,00", "#nothing to send"});
    c.fault(s);
    const auto outcomes = RunAll(s);
    ASSERT_EQ(outcomes.size(), 3u);
    const QString write = QString::fromLatin1(c.write);
    // A status byte alone is a whole write reply.
    if (write.isEmpty()) {
      EXPECT_EQ(outcomes.at(1).transferFailure, "");
    } else {
      EXPECT_TRUE(outcomes.at(1).transferFailure.startsWith(write)) << outcomes.at(1).transferFailure.toStdString();
    }
    EXPECT_TRUE(outcomes.at(2).transferFailure.startsWith(QString::fromLatin1(c.read))) << outcomes.at(2).transferFailure.toStdString();
    EXPECT_TRUE(outcomes.at(3).transferFailure.isEmpty());
  }

  // The same rows with the board answering: nothing to report, the read judged.
  ScriptRig s;
  s.rig.board.setChipRegister(4, 0);
  s.load({"04,12", "04,,12"});
  const auto outcomes = RunAll(s);
  EXPECT_TRUE(outcomes.at(1).transferFailure.isEmpty());
  EXPECT_TRUE(outcomes.at(2).transferFailure.isEmpty());
  EXPECT_EQ(outcomes.at(2).verdict, RowOutcome::Verdict::Pass);
  EXPECT_EQ(outcomes.at(2).expected, "12");
}

TEST(ScriptFailure, WildcardWithAShortOrMissingReplyShowsWhatTheBufferHolds) {
  ScriptRig s;
  s.rig.board.setChipRegister(4, 0x34);
  s.rig.board.setChipRegister(5, 0x12);
  s.load({"04,,XXXX", "04,,XX", "04,,1X"});
  auto outcomes = RunAll(s);
  EXPECT_EQ(s.cell(1, ColAdDecimal), "  4660");
  EXPECT_EQ(s.cell(2, ColAdDecimal), "  52");
  EXPECT_EQ(outcomes.at(3).verdict, RowOutcome::Verdict::SingleX);

  // Status and one data byte come back: the low byte read, the high byte as the
  // cleared buffer holds it; never the value of the pass before.
  s.rig.usb.faults().shortReplyBytes = 2;
  outcomes = RunAll(s);
  EXPECT_EQ(s.cell(1, ColActRd), "34");
  EXPECT_EQ(s.cell(1, ColAdDecimal), "  52");
  EXPECT_EQ(outcomes.at(1).verdict, RowOutcome::Verdict::Fail);

  s.rig.usb.faults().shortReplyBytes = -1;
  s.rig.usb.faults().withholdReplies = true;
  outcomes = RunAll(s);
  EXPECT_EQ(s.cell(1, ColActRd), "");
  EXPECT_EQ(s.cell(1, ColAdDecimal), "  0");
  EXPECT_EQ(s.cell(2, ColAdDecimal), "  0");
  EXPECT_EQ(s.form.text("txtRdFails"), "3");
}

TEST(ScriptFailure, KeyPressPauseAnsweredCancelIsKnownToTheCaller) {
  ScriptRig s;
  s.load({"`w", "04,,00"});
  s.rig.dialogs.answers.push_back(MessageResult::Cancel);
  const auto outcomes = RunAll(s);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes.at(1).pauseCancelled);
}

// The program's clock with a stop request raised once `atMs` have passed on it, as a
// signal to a run without windows raises it.
class StopAfterClock : public Clock {
 public:
  StopAfterClock(FakeClock& clock, std::int64_t atMs) : clock_(clock), atMs_(clock.nowMs() + atMs) {}
  std::int64_t nowMs() const override { return clock_.nowMs(); }
  std::int64_t nowUs() const override { return clock_.nowUs(); }
  void sleepMs(std::int64_t ms) override {
    clock_.sleepMs(ms);
    ++sleeps;
    if (clock_.nowMs() >= atMs_) stop.store(SIGTERM);
  }
  std::atomic<int> stop{0};
  int sleeps = 0;

 private:
  FakeClock& clock_;
  std::int64_t atMs_;
};

// In the windows a delay row is one sleep and the form does not respond meanwhile: no
// event point inside it, and an "Abort" can only act after it. A run without windows
// sleeps it in slices and a stop request ends it within a slice; the pass then ends.
TEST(ScriptFailure, ALongDelayIsOneSleepInTheWindowsAndEndsWithinASliceOnAStop) {
  ScriptRig s;
  s.load({"`w8000", "04,,00"});
  const std::int64_t start = s.rig.clock.nowMs();
  std::vector<std::int64_t> eventPoints;
  s.rig.pump.everyCall = [&](int) { eventPoints.push_back(s.rig.clock.nowMs() - start); };
  const int sleepsBefore = s.rig.clock.sleepCalls();
  auto outcomes = RunAll(s);
  s.rig.pump.everyCall = nullptr;
  EXPECT_EQ(s.cell(1, ColActRd), "Delay 8000");
  EXPECT_EQ(outcomes.count(2), 1u);
  for (const std::int64_t at : eventPoints) EXPECT_TRUE(at < 1 || at >= 8000) << "an event point " << at << " ms in";
  EXPECT_GE(s.rig.clock.nowMs() - start, 8000);
  EXPECT_LT(s.rig.clock.nowMs() - start, 8000 + 1000);
  EXPECT_LT(s.rig.clock.sleepCalls() - sleepsBefore, 20) << "the delay is not cut into slices";

  StopAfterClock stopping(s.rig.clock, 1500);
  s.p().env.clock = &stopping;
  s.p().env.stopRequest = &stopping.stop;
  const std::int64_t stopStart = s.rig.clock.nowMs();
  eventPoints.clear();
  s.rig.pump.everyCall = [&](int) {
    eventPoints.push_back(s.rig.clock.nowMs() - stopStart);
    if (stopping.stop.load() != 0) s.p().script.AbortRequest = true;  // what the terminal's pump does
  };
  outcomes = RunAll(s);
  s.rig.pump.everyCall = nullptr;
  s.p().env.clock = &s.rig.clock;
  s.p().env.stopRequest = nullptr;
  const std::int64_t ended = s.rig.clock.nowMs() - stopStart;
  EXPECT_GE(ended, 1500);
  EXPECT_LE(ended, 1500 + 100 + 1000);  // a slice, and the pauses after the row
  EXPECT_EQ(outcomes.count(2), 0u);
  for (const std::int64_t at : eventPoints) EXPECT_TRUE(at < 1 || at >= 1500) << "an event point " << at << " ms in";
}

TEST(ScriptFailure, LinesEndInCrLfOrCrOrLf) {
  const struct {
    QByteArray bytes;
    QStringList regs;  // "Reg Adr" of each row
  } cases[] = {
      {"#x\r4,,12", {"", "04"}},
      {"04,,00\r\n05,,00\r\n", {"04", "05"}},
      {"04,,00\n05,,00\r06,,00\r\n07,,00", {"04", "05", "06", "07"}},
      {"04,,00\r\r\n05,,00", {"04", "", "05"}},  // a line end, then an empty line
      {"04,,00\n\n", {"04", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    ScriptRig s;
    s.loadBytes(c.bytes);
    ASSERT_EQ(s.table().rows(), c.regs.size());
    for (int r = 1; r <= s.table().rows(); ++r) EXPECT_EQ(s.cell(r, ColRegAdr), c.regs[r - 1]);
  }
  ScriptRig s;
  s.loadBytes("#x\r4,,12");
  EXPECT_EQ(s.cell(1, ColComment), "#x");
  EXPECT_EQ(s.cell(2, ColOperation), "1 Reg: R:1");
}

TEST(ScriptFailure, ScriptFromAPipeLoadsEveryLineThatArrives) {
  // More than a pipe holds, so the writer waits for the loader to read.
  constexpr int kLines = 6000;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([fd = fds[1]] {
    for (int i = 0; i < kLines; ++i) {
      const QByteArray line = QStringLiteral("%1,,XX #line %2\r\n").arg(4 + i % 4).arg(i + 1).toUtf8();
      if (::write(fd, line.constData(), static_cast<std::size_t>(line.size())) != line.size()) break;
    }
    ::close(fd);
  });
  ScriptRig s;
  s.engine.ScriptPath = QStringLiteral("/proc/self/fd/%1").arg(fds[0]);
  s.engine.ScriptFileChosen = true;
  const bool loaded = s.engine.LoadScriptFile();
  writer.join();
  ::close(fds[0]);
  ASSERT_TRUE(loaded) << s.engine.LoadError.toStdString();
  ASSERT_EQ(s.table().rows(), kLines);
  EXPECT_EQ(s.cell(1, ColComment), "#line 1");
  EXPECT_EQ(s.cell(kLines, ColComment), QStringLiteral("#line %1").arg(kLines));
  EXPECT_EQ(s.form.text("txttotReads"), QString::number(kLines));
}

TEST(ScriptFailure, FifoWithoutWriterAndFileTooLargeAreRefusedAndTheGridStays) {
  ScriptRig s;
  s.load({"04,,00"});
  const QString fifo = s.dir.filePath("nobody.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString large = s.dir.filePath("large.txt");
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxScriptBytes + 1));
  }
  const struct {
    QString path;
    const char* error;
  } cases[] = {{fifo, "nobody writes"}, {large, "16 MB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    s.engine.ScriptPath = c.path;
    EXPECT_FALSE(s.engine.LoadScriptFile());  // at once: a blocking open would hang here
    EXPECT_TRUE(s.engine.LoadRefused);
    EXPECT_TRUE(s.engine.LoadError.contains(QString::fromLatin1(c.error))) << s.engine.LoadError.toStdString();
    ASSERT_EQ(s.table().rows(), 1);
    EXPECT_EQ(s.cell(1, ColRegAdr), "04");
  }
  // A file that is not there is no refusal: the grid stays without a word.
  s.engine.ScriptPath = s.dir.filePath("missing.txt");
  EXPECT_FALSE(s.engine.LoadScriptFile());
  EXPECT_FALSE(s.engine.LoadRefused);
}


TEST(ScriptFailure, LoadedRowsAreMadeFromTheirLinesUntilACellIsSet) {
  ScriptRig s;
  s.load({"`A8A", "04,,12 #first", "`wabc", "05,34"});
  EXPECT_EQ(s.cell(2, ColI2cAdr), "8A");
  EXPECT_EQ(s.cell(3, ColComment), "Delay Error: Time not numeric");
  EXPECT_EQ(s.table().cellBack(3, ColOperation), kCellRed);
  EXPECT_TRUE(s.table().cellBack(1, ColLine).isValid());  // the button face
  // A cell set keeps its text beside the row's others; the next row is untouched.
  s.table().setCell(2, ColActRd, "12");
  s.table().setCellBack(2, ColActRd, kCellGreen);
  EXPECT_EQ(s.cell(2, ColActRd), "12");
  EXPECT_EQ(s.cell(2, ColComment), "#first");
  EXPECT_EQ(s.cell(4, ColActRd), "");
  EXPECT_EQ(s.table().cellBack(2, ColActRd), kCellGreen);
  s.table().setCell(2, ColComment, "");
  EXPECT_EQ(s.cell(2, ColComment), "");  // set empty stays empty
  // Rows cut off and grown again are empty rows, not the lines they once were.
  s.table().setRows(2);
  s.table().setRows(4);
  EXPECT_EQ(s.cell(2, ColActRd), "12");
  EXPECT_EQ(s.cell(3, ColOperation), "");
  EXPECT_FALSE(s.table().cellBack(3, ColOperation).isValid());
  EXPECT_EQ(s.table().plan(4).WriteByteCount, 0);
  s.engine.cmdReload2();
  EXPECT_EQ(s.cell(2, ColActRd), "--");
  EXPECT_EQ(s.cell(4, ColDataWr), "34");
  EXPECT_EQ(s.table().plan(4).WriteByteCount, 1);
}


TEST(ScriptFailure, OpenScriptFileOnAFifoNobodyWritesSaysSoAtOnce) {
  PanelRig panel(QStringLiteral("LXQ6540"));
  QTemporaryDir dir;
  frmScriptOps form(panel.p(), &panel.ui());
  form.Form_Load();
  const QString good = dir.filePath("good.txt");
  {
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("`A88\r\n04,,12 #threshold\r06,,XXXX\n");
  }
  panel.rig.dialogs.paths.push_back(good);
  form.findChild<QAction*>("mnuScript_Read")->trigger();
  ASSERT_EQ(form.engine().table().rows(), 3);

  const QString fifo = dir.filePath("nobody.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  panel.rig.dialogs.messages.clear();
  panel.rig.dialogs.paths.push_back(fifo);
  form.findChild<QAction*>("mnuScript_Read")->trigger();  // a blocking open would hang here
  ASSERT_EQ(panel.rig.dialogs.messages.size(), 1);
  EXPECT_TRUE(panel.rig.dialogs.messages[0].startsWith(QStringLiteral("Cannot load the script \"%1\": ").arg(fifo)))
      << panel.rig.dialogs.messages[0].toStdString();
  EXPECT_EQ(form.engine().table().rows(), 3);
  EXPECT_EQ(form.engine().table().cell(2, ColComment), "#threshold");
}


// The form does not respond during a delay row: an "Abort" pressed 1.5 s into it acts
// only once the 8 s are over, and then ends the pass before the next row.
TEST(ScriptFailure, AbortButtonActsAfterALongDelayInTheForm) {
  PanelRig panel(QStringLiteral("LXQ6540"));
  QTemporaryDir dir;
  frmScriptOps form(panel.p(), &panel.ui());
  form.Form_Load();
  const QString path = dir.filePath("delay.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("`w8000\r\n04,,00\r\n");
  }
  panel.rig.dialogs.paths.push_back(path);
  form.findChild<QAction*>("mnuScript_Read")->trigger();
  form.show();
  const std::int64_t start = panel.rig.clock.nowMs();
  std::int64_t pressedAt = -1;
  panel.rig.pump.everyCall = [&](int) {
    auto* abort = form.ui().find<QAbstractButton>(script::control::Abort);
    if (pressedAt < 0 && abort && abort->isVisible() && form.engine().table().cell(1, ColActRd) == "Delay 8000") {
      pressedAt = panel.rig.clock.nowMs() - start;
      abort->click();
    }
  };
  form.ui().find<QAbstractButton>(script::control::ExecAll)->click();
  panel.rig.pump.everyCall = nullptr;
  ASSERT_GE(pressedAt, 0);
  EXPECT_TRUE(pressedAt < 1 || pressedAt >= 8000) << "pressed " << pressedAt << " ms in";
  EXPECT_GE(panel.rig.clock.nowMs() - start, 8000);
  EXPECT_EQ(form.engine().table().cell(2, ColActRd), "--");  // the next row never ran
  EXPECT_EQ(form.ui().text(script::control::Running), "Done");
}

}  // namespace
}  // namespace corvane::test
