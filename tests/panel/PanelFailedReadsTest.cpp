// Reads that fail during a panel collection, on the simulated board and the fake clock:
// each failed sample is marked "fail" in the samples CSV and counted in the timing
// report, while the measurement file, the statistics boxes and the reading keep the
// zeros an empty reply gives.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <functional>

#include "measure/SampleTiming.h"
#include "panel/PanelFixture.h"
#include "panel/TimingReport.h"

namespace corvane::test {
namespace {

// The status field of a samples CSV line.
QByteArray CsvStatus(const QByteArray& line) { return line.split(',').value(5); }

class PanelFailedReadsTest : public PanelFixture {
 protected:
  PanelFailedReadsTest() { ui().setChecked(QStringLiteral("ChkSampleInt"), false); }
  SimRig& sim() { return rig().rig; }
  QAction* action(const char* name) { return panel().findChild<QAction*>(QString::fromLatin1(name)); }

  QList<QByteArray> exportCsv() {
    const QString path = dir.filePath(QStringLiteral("samples%1.csv").arg(++files));
    sim().dialogs.paths.push_back(path);
    action("mnuExportSamplesCsv")->trigger();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  QList<QByteArray> writeToDisk() {
    const QString path = dir.filePath(QStringLiteral("data%1.txt").arg(++files));
    ui().setText(QStringLiteral("txtFilePath"), path);
    panel().cmdStartRec_Click(0);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().split('\n');
  }
  QString failedReadsShown() {
    action("mnuTimingReport")->trigger();
    auto* report = panel().findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
    return report ? report->findChild<QLabel*>(QStringLiteral("lblFailedReads"))->text() : QString();
  }

  QTemporaryDir dir;
  int files = 0;
};

// Passes 21 to 23 of 25 meet the fault; pass 24 finds the board well again.
TEST_F(PanelFailedReadsTest, FailedPassesAreMarkedAndKeepTheirZeros) {
  struct Case {
    const char* name;
    std::function<void(SimRig&, bool)> fault;  // on (true) or off
    bool zeros;                                 // the failed samples come out as 0
  };
  const Case cases[] = {
      {"the chip does not answer", [](SimRig& s, bool on) { s.board.setChipPresent(!on); }, true},
      {"replies withheld", [](SimRig& s, bool on) { s.usb.changeFaults([on](sim::UsbFaults& f) { f.withholdReplies = on; }); },
       true},
      {"slower than the time-out",
       [](SimRig& s, bool on) { s.usb.changeFaults([on](sim::UsbFaults& f) { f.latencyMs = on ? 1001 : 0; }); }, true},
      {"status byte only", [](SimRig& s, bool on) { s.usb.changeFaults([on](sim::UsbFaults& f) { f.shortReplyBytes = on ? 1 : -1; }); },
       true},
      // The low byte arrives, the high one does not: a value, but not the chip's word.
      {"high byte missing", [](SimRig& s, bool on) { s.usb.changeFaults([on](sim::UsbFaults& f) { f.shortReplyBytes = on ? 2 : -1; }); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reload(QStringLiteral("LXQ6540"));
    ui().setChecked(QStringLiteral("ChkSampleInt"), false);
    ASSERT_EQ(collect(25, [&](int pass) {
                if (pass == 21) c.fault(sim(), true);
                if (pass == 24) c.fault(sim(), false);
              }),
              25);

    const QList<QByteArray> csv = exportCsv();
    ASSERT_EQ(csv.size(), 1 + 25);
    EXPECT_EQ(csv[0], "index,time_ms,raw_count,value,unit,status,utc,chip,serial\r");
    for (int i = 1; i <= 25; ++i) {
      const QList<QByteArray> fields = csv[i].split(',');
      ASSERT_EQ(fields.size(), 9) << csv[i].toStdString();
      const bool failed = i >= 21 && i <= 23;
      // Samples 0 to 10 are the warm-up, the rest readings.
      EXPECT_EQ(fields[5], failed ? "fail" : i <= 11 ? "warm-up" : "ok") << csv[i].toStdString();
      if (failed && c.zeros) {
        EXPECT_EQ(fields[2] + ',' + fields[3], "0,0");
      }
      if (i > 1 && !failed) {
        EXPECT_NE(fields[2], "0") << csv[i].toStdString();  // the chip's own readings
      }
    }
    EXPECT_EQ(failedReadsShown(), QStringLiteral("3 of 25"));

    // The measurement file keeps its lines: slots 11 to 24, the failed ones as read.
    const QList<QByteArray> block = writeToDisk();
    ASSERT_EQ(block.size(), 1 + 14 + 1 + 1);
    EXPECT_TRUE(block[0].endsWith(", Qty 14\r"));
    for (int j = 9; j <= 11; ++j) {
      const bool zero = block[j + 1] == " " + QByteArray::number(j) + ", 0\r";
      EXPECT_EQ(zero, c.zeros) << block[j + 1].toStdString();
    }
    EXPECT_EQ(block[15], "END\r");
    if (c.zeros) {
      EXPECT_EQ(rig().text(QStringLiteral("txtADMax_2")), QStringLiteral(" 0"));  // "AD Minimum"
    }
  }
}

// A one-time conversion whose trigger write is lost: the read that follows answers with
// the previous conversion, which is not this pass's sample.
TEST_F(PanelFailedReadsTest, LostOneTimeTriggerFailsTheSample) {
  rig().click(QStringLiteral("OptMeasure_1"));  // "ALS Once"
  ui().setChecked(QStringLiteral("ChkSampleInt"), false);
  // Each pass lets events run again around its trigger write, so passes are told apart
  // by the samples kept: the fault is armed as the third pass starts.
  bool armed = false;
  sim().pump.everyCall = [&](int) {
    auto& m = p().measure;
    if (!m.CollectRunning) return;
    if (m.SampleIndex == 2 && p().tx.BusBusy && !armed) {
      armed = true;
      sim().usb.changeFaults([](sim::UsbFaults& f) { f.timeoutNextTransfers = 1; });
    }
    if (m.SampleIndex >= 4 && !p().tx.BusBusy) panel().cmdStopData_Click();
  };
  rig().click(QStringLiteral("cmdCollectData"));
  sim().pump.everyCall = nullptr;
  ASSERT_TRUE(armed);
  const QList<QByteArray> csv = exportCsv();
  ASSERT_EQ(csv.size(), 1 + 4);
  EXPECT_EQ(CsvStatus(csv[2]), "warm-up");
  EXPECT_EQ(CsvStatus(csv[3]), "fail") << csv[3].toStdString();
  EXPECT_EQ(CsvStatus(csv[4]), "warm-up");
  EXPECT_EQ(failedReadsShown(), QStringLiteral("1 of 4"));
}

// "Prox-IR External Calculated" takes several reads per sample; any one failing fails it.
TEST_F(PanelFailedReadsTest, ProxIrSampleFailsWithAnyOfItsReads) {
  rig().click(QStringLiteral("OptMeasure_4"));
  ui().setChecked(QStringLiteral("ChkSampleInt"), false);
  collect(3, [&](int pass) {
    if (pass == 2) sim().usb.changeFaults([](sim::UsbFaults& f) { f.shortReplyBytes = 0; });
    if (pass == 3) sim().usb.changeFaults([](sim::UsbFaults& f) { f.shortReplyBytes = -1; });
  });
  const QList<QByteArray> csv = exportCsv();
  ASSERT_EQ(csv.size(), 1 + 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(csv[i].split(',').value(4), "Prox-IR") << csv[i].toStdString();
  EXPECT_EQ(CsvStatus(csv[1]), "warm-up") << csv[1].toStdString();
  EXPECT_EQ(CsvStatus(csv[2]), "fail") << csv[2].toStdString();
  EXPECT_EQ(CsvStatus(csv[3]), "warm-up") << csv[3].toStdString();
}

// A detach ends the run after its pass: the pass that met it is not kept, so the file
// and the CSV hold only the chip's readings.
TEST_F(PanelFailedReadsTest, DetachKeepsOnlyTheSamplesBeforeIt) {
  collect(100, [&](int pass) {
    if (pass == 23) sim().usb.unplug();
  });
  EXPECT_EQ(p().measure.SampleIndex, 22);
  const QList<QByteArray> csv = exportCsv();
  ASSERT_EQ(csv.size(), 1 + 22);
  for (int i = 1; i <= 22; ++i) EXPECT_EQ(CsvStatus(csv[i]), i <= 11 ? "warm-up" : "ok") << csv[i].toStdString();
  EXPECT_EQ(failedReadsShown(), QStringLiteral("0"));
  const QList<QByteArray> block = writeToDisk();
  ASSERT_EQ(block.size(), 1 + 11 + 1 + 1);
  for (int j = 0; j < 11; ++j) EXPECT_NE(block[j + 1], " " + QByteArray::number(j) + ", 0\r");
}

}  // namespace
}  // namespace corvane::test
