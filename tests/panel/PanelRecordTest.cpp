// "Save Measurements to File" on the panel: Browse, and Write to Disk in its modes,
// with its messages, status line and failures, in a temporary folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "panel/PanelFixture.h"

namespace corvane::test {
namespace {

// These tests drive the panel's recording controls as a user would and then check the file on
// disk, the dialog messages and the status label. Samples come either from direct edits of the
// measurement state or from a real simulated collection that is interrupted from inside its own
// event pump. Each written block is a header, one line per measurement from sample 11 onward, and
// END, so the expected line counts follow from the sample index.
class PanelRecordTest : public PanelFixture {
 protected:
  PanelRecordTest() { ui().setChecked(QStringLiteral("ChkSampleInt"), false); }
  SimRig& sim() { return rig().rig; }
  QString file() { return dir.filePath(QStringLiteral("Data.txt")); }
  // A file that cannot be opened gives one marker line, so a size check fails with something
  // readable. An empty file gives an empty list, because the piece after the final CR LF is
  // dropped.
  QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
    const QString all = QString::fromLatin1(f.readAll());
    QStringList out = all.split(QStringLiteral("\r\n"));
    if (out.last().isEmpty()) out.removeLast();
    return out;
  }
  // Each sample equals its own index, so a value in the file shows which slot it was read from.
  // All 1011 slots are filled whatever the index, so only SampleIndex limits what is written.
  void samples(int index) {
    p().measure.SampleIndex = index;
    for (int i = 0; i <= 1010; ++i) p().measure.Samples[static_cast<std::size_t>(i)] = i;
  }
  void writeToDisk(const QString& path, bool append) {
    ui().setText(QStringLiteral("txtFilePath"), path);
    ui().setChecked(QStringLiteral("chkAppend"), append);
    rig().click(QStringLiteral("cmdStartRec_0"));
  }
  bool startEnabled() { return rig().widget(QStringLiteral("cmdCollectData"))->isEnabled(); }
  QTemporaryDir dir;
};

// Date and time are matched by shape only, since they come from the moment of writing.
const QRegularExpression kHeader(
    QStringLiteral("^Collect Reg0:&h00 :Reg1 &h44,Interval 8, \\d\\d-\\d\\d-\\d{4},\\d\\d:\\d\\d:\\d\\d, Qty 9$"));
const QRegularExpression kStatus(
    QStringLiteral("^ 10 Measurement set\\(s\\) written: \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d$"));

TEST_F(PanelRecordTest, TwentySamplesWriteNineLinesInEitherMode) {
  samples(20);
  writeToDisk(file(), true);  // append to a file that does not exist: created
  QStringList got = lines(file());
  // The header, nine measurements and END. With SampleIndex 20 the quantity is 20 - 11 = 9,
  // running from sample 11 to sample 19.
  ASSERT_EQ(got.size(), 11);
  EXPECT_TRUE(kHeader.match(got[0]).hasMatch()) << got[0].toStdString();
  EXPECT_EQ(got[1], QStringLiteral(" 0, 11"));
  EXPECT_EQ(got[9], QStringLiteral(" 8, 19"));
  EXPECT_EQ(got[10], QStringLiteral("END"));
  EXPECT_TRUE(kStatus.match(rig().text(QStringLiteral("Label18"))).hasMatch())
      << rig().text(QStringLiteral("Label18")).toStdString();
  EXPECT_TRUE(startEnabled());

  writeToDisk(file(), true);
  EXPECT_EQ(lines(file()).size(), 22);
  writeToDisk(file(), false);  // replaced by one block
  EXPECT_EQ(lines(file()).size(), 11);
}

TEST_F(PanelRecordTest, FewerThanTwentySamplesAsksForMoreAndWritesNothing) {
  samples(19);
  // The flag is raised by hand with no collection behind it: if it is still set afterwards, the
  // refusal came before any attempt to stop.
  p().measure.CollectRunning = true;
  writeToDisk(file(), false);
  EXPECT_EQ(sim().dialogs.messages, QStringList{QStringLiteral("Save More Measurements")});
  EXPECT_FALSE(QFile::exists(file()));
  EXPECT_TRUE(p().measure.CollectRunning);  // not stopped
  p().measure.CollectRunning = false;
}

TEST_F(PanelRecordTest, FailureShowsTheSystemsReasonAndReportsNothingWritten) {
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  samples(30);
  // The first target fails on opening, because its parent is a regular file. The second opens, but
  // Linux refuses the data written to it as if the disk were full.
  const QStringList targets = {dir.filePath(QStringLiteral("plain/Data.txt")), QStringLiteral("/dev/full")};
  for (const QString& target : targets) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(target.toStdString() + (append ? " append" : " replace"));
      sim().dialogs.messages.clear();
      // A marker text shows that a failed write leaves the status line alone.
      ui().setText(QStringLiteral("Label18"), QStringLiteral("before"));
      writeToDisk(target, append);
      ASSERT_EQ(sim().dialogs.messages.size(), 1);
      EXPECT_FALSE(sim().dialogs.messages[0].isEmpty());
      EXPECT_NE(sim().dialogs.messages[0], QStringLiteral("Save More Measurements"));
      EXPECT_EQ(rig().text(QStringLiteral("Label18")), QStringLiteral("before"));
      EXPECT_TRUE(startEnabled());
    }
  }
  // Replace mode must not have put a regular file in the device's place.
  EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

TEST_F(PanelRecordTest, WriteToDiskDuringACollectionStopsItAndStartComesBack) {
  int passes = 0;
  // The click on Start returns only when the collection has ended, so the second click has to come
  // from inside the pump. Calls count only while a collection holds the bus.
  sim().pump.everyCall = [&](int) {
    if (!p().measure.CollectRunning || !p().tx.BusBusy) return;
    if (++passes == 25) {
      ui().setText(QStringLiteral("txtFilePath"), file());
      rig().click(QStringLiteral("cmdStartRec_0"));
    }
  };
  rig().click(QStringLiteral("cmdCollectData"));
  // The handler refers to the local counter, so it is removed before that goes out of scope.
  sim().pump.everyCall = nullptr;
  // Still 25: no further pass began after Write to Disk.
  EXPECT_EQ(passes, 25);
  const QStringList got = lines(file());
  ASSERT_FALSE(got.isEmpty());
  EXPECT_TRUE(got[0].endsWith(QStringLiteral(", Qty 13"))) << got[0].toStdString();  // 24 samples stored
  // The 25th pass is interrupted before its sample is stored, so 24 - 11 = 13 measurements stand
  // between header and END.
  EXPECT_EQ(got.size(), 1 + 13 + 1);
  EXPECT_EQ(rig().text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
  EXPECT_TRUE(startEnabled());
}

TEST_F(PanelRecordTest, BrowseAsksForANewOrExistingFileAndCancelKeepsThePath) {
  ui().setText(QStringLiteral("txtFilePath"), QStringLiteral("/keep/Data.txt"));
  // With no path queued, the dialog fake answers as if cancelled.
  rig().click(QStringLiteral("cmdBrowse"));  // cancelled
  EXPECT_EQ(rig().text(QStringLiteral("txtFilePath")), QStringLiteral("/keep/Data.txt"));
  ASSERT_EQ(sim().dialogs.fileRequests.size(), 1u);
  const FileDialogRequest& r = sim().dialogs.fileRequests[0];
  EXPECT_EQ(r.title, QStringLiteral("Select File For Recording"));
  EXPECT_EQ(r.filter, QStringLiteral("All Files (*.*)|*.*|LXQ653x Data Files(*.txt)|*.txt"));
  EXPECT_EQ(r.defaultExtension, QStringLiteral("*.txt"));
  EXPECT_TRUE(r.fileName.isEmpty());

  sim().dialogs.paths.push_back(file());
  rig().click(QStringLiteral("cmdBrowse"));
  EXPECT_EQ(rig().text(QStringLiteral("txtFilePath")), file());
}

}  // namespace
}  // namespace corvane::test
