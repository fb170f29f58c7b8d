// The measurement file's block, its default place and the writer's failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "measure/Recording.h"

namespace corvane::test {
namespace {

// The time is fixed so that the header line can be compared as a whole. The three texts are the
// two register boxes and the interval, held as strings because the block copies them unparsed.
RecordingHeader header() {
  return {QStringLiteral("A0"), QStringLiteral("00"), QStringLiteral("8"),
          QDateTime(QDate(2026, 12, 17), QTime(11, 41, 33))};
}

// Rows start at sample 11 and stop before SampleIndex, so an index of 20 gives 20 - 11 = 9 rows,
// numbered again from 0. Samples 0 to 10 hold 100 to 110 here and none of them may appear.
TEST(RecordingBlock, HeaderSamplesFromElevenAndEnd) {
  MeasureState m;
  m.SampleIndex = 20;
  for (int i = 0; i <= 20; ++i) m.Samples[static_cast<std::size_t>(i)] = 100 + i;
  m.Samples[11] = 301.26953125;  // lux of a 12-bit count of 1234 in range 0
  m.Samples[12] = -12;
  m.Samples[13] = 0;
  // The sum is stored as slightly more than 0.3, and a seventeen-digit text would show the excess.
  m.Samples[14] = 0.1 + 0.2;  // fifteen significant digits, no trailing zeros

  const QStringList lines = RecordingBlock(m, header());
  ASSERT_EQ(lines.size(), 1 + 9 + 1);
  EXPECT_EQ(lines[0], QStringLiteral("Collect Reg0:&hA0 :Reg1 &h00,Interval 8, 12-17-2026,11:41:33, Qty 9"));
  EXPECT_EQ(lines[1], QStringLiteral(" 0, 301.26953125"));
  EXPECT_EQ(lines[2], QStringLiteral(" 1,-12"));
  EXPECT_EQ(lines[3], QStringLiteral(" 2, 0"));
  EXPECT_EQ(lines[4], QStringLiteral(" 3, 0.3"));
  EXPECT_EQ(lines[9], QStringLiteral(" 8, 119"));  // sample 19; 20 is not written
  EXPECT_EQ(lines[10], QStringLiteral("END"));
}

// The trailing space in "a5 " survives as the second space before the colon, an empty box leaves a
// bare "&h", and "x25" passes although it is no number.
TEST(RecordingBlock, BoxTextsAsTheyStandAndTimesInTwentyFourHours) {
  MeasureState m;
  // 1010 - 11 = 999 rows. With the header at lines[0], row 998 stands at lines[999], and the unset
  // samples print as zero.
  m.SampleIndex = 1010;
  RecordingHeader h{QStringLiteral("a5 "), QStringLiteral(""), QStringLiteral("x25"),
                    QDateTime(QDate(2027, 1, 2), QTime(23, 5, 9))};
  const QStringList lines = RecordingBlock(m, h);
  EXPECT_EQ(lines.first(), QStringLiteral("Collect Reg0:&ha5  :Reg1 &h,Interval x25, 01-02-2027,23:05:09, Qty 999"));
  EXPECT_EQ(lines.size(), 1 + 999 + 1);
  EXPECT_EQ(lines[999], QStringLiteral(" 998, 0"));
}

// The file is opened without text translation, so the CR LF pairs reach the comparison intact. The
// marker tells a file that cannot be opened from an empty one.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(RecordingFile, ReplaceAppendAndCreateWithCrLfLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Data.txt"));
  const QStringList one{QStringLiteral("A"), QStringLiteral("END")};
  const QStringList two{QStringLiteral("B"), QStringLiteral("END")};

  ASSERT_TRUE(WriteRecording(path, true, one).ok);  // append creates a missing file
  EXPECT_EQ(contents(path), QByteArray("A\r\nEND\r\n"));
  ASSERT_TRUE(WriteRecording(path, true, two).ok);
  EXPECT_EQ(contents(path), QByteArray("A\r\nEND\r\nB\r\nEND\r\n"));
  ASSERT_TRUE(WriteRecording(path, false, one).ok);  // replace keeps one block
  EXPECT_EQ(contents(path), QByteArray("A\r\nEND\r\n"));
}

// Two kinds of failure are covered: a path below a plain file cannot be opened at all, while
// /dev/full opens but refuses the data with "no space left".
TEST(RecordingFile, FailuresCarryTheSystemsReasonAndLeaveTargetsAlone) {
  QTemporaryDir dir;
  const QString notAFolder = dir.filePath(QStringLiteral("plain"));
  {
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QStringList block{QStringLiteral("X"), QStringLiteral("END")};
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append);
    const auto underFile = WriteRecording(notAFolder + QStringLiteral("/Data.txt"), append, block);
    EXPECT_FALSE(underFile.ok);
    EXPECT_FALSE(underFile.error.isEmpty());
    // Not every system has this device, so the check is skipped where it is absent.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
      const auto full = WriteRecording(QStringLiteral("/dev/full"), append, block);
      EXPECT_FALSE(full.ok);
      EXPECT_FALSE(full.error.isEmpty());
      // Replacing by renaming a finished temporary file over the target would turn the device into
      // a regular file when run as root.
      EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
    }
  }
}

// The process may write only a few kilobytes to any file while this lives: a write past
// that fails part-way, as on a full disk (holds for root too).
class FileSizeLimit {
 public:
  // SIGXFSZ ends the process by default, so it is ignored before the limit drops; an oversized
  // write then returns an error instead. Only the soft limit is lowered, because a process without
  // privileges could not raise the hard one again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // The limit is lifted before the old signal handling returns, so there is no moment when a long
  // write could kill the test run.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(RecordingFile, WriteFailingPartWayKeepsTheEarlierFileOrTheLinesAlreadyAppended) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Data.txt"));
  ASSERT_TRUE(WriteRecording(path, false, {QStringLiteral("OLD"), QStringLiteral("END")}).ok);
  // The block comes to about 60 kB, far beyond the 8192 bytes allowed below, so the write is sure
  // to break off in the middle.
  QStringList big;
  for (int j = 0; j < 3000; ++j) big << QStringLiteral(" %1, 301.26953125").arg(j);
  big << QStringLiteral("END");

  TextWriteResult replaced, appended;
  {
    // The limit covers every file the process writes, so it lives only for this one call and is
    // gone before any expectation reports.
    FileSizeLimit limit(8192);
    replaced = WriteRecording(path, false, big);
  }
  EXPECT_FALSE(replaced.ok);
  EXPECT_FALSE(replaced.error.isEmpty());
  // Replacing must not touch the old file until the new one is complete, so a failed attempt
  // leaves the earlier block byte for byte.
  EXPECT_EQ(contents(path), QByteArray("OLD\r\nEND\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.txt")});  // no leftovers

  {
    FileSizeLimit limit(8192);
    appended = WriteRecording(path, true, big);
  }
  EXPECT_FALSE(appended.ok);
  const QByteArray after = contents(path);
  // Appending works on the file itself: the old block and the first new rows stay, and the missing
  // END marks the block as cut short.
  EXPECT_TRUE(after.startsWith("OLD\r\nEND\r\n 0, 301.26953125\r\n"));
  EXPECT_FALSE(after.endsWith("END\r\n"));
}

TEST(RecordingPath, ProgramFolderWhenWritableElseDocumentsOrHome) {
  QTemporaryDir dir;
  EXPECT_EQ(DefaultRecordingPath(dir.path()), dir.path() + QStringLiteral("/Data.txt"));
  // The expected fallback is worked out from the machine's real folders, as this overload takes
  // only the program folder.
  QString fallback = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (fallback.isEmpty() || !QFileInfo(fallback).isDir()) fallback = QDir::homePath();  // only one that exists
  for (const QString& folder : {dir.filePath(QStringLiteral("missing")), QString()})
    EXPECT_EQ(DefaultRecordingPath(folder), fallback + QStringLiteral("/Data.txt"));
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// The proposed folder: a writable program folder that is no system folder; else the
// documents folder when it exists; else home.
TEST(RecordingPath, SystemAndUnwritableProgramFoldersGiveWayToDocumentsThenHome) {
  // Documents and home are passed in here, so the order of choice can be checked without depending
  // on the account that runs the test.
  QTemporaryDir dir;
  const QString program = dir.filePath("program");
  const QString documents = dir.filePath("Documents");
  // This folder is deliberately not created: home is the last resort and is returned without a
  // check that it exists.
  const QString home = dir.filePath("home");
  ASSERT_TRUE(QDir().mkdir(program));
  ASSERT_TRUE(QDir().mkdir(documents));
  const QString linkToUsrBin = dir.filePath("bin-link");
  ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin"), linkToUsrBin));
  struct Case {
    QString folder;
    QString chosen;
  };
  const Case cases[] = {
      {program, program},
      {QStringLiteral("/usr/bin"), documents},      // writable for root, still a system folder
      {QStringLiteral("/opt"), documents},
      {linkToUsrBin, documents},                    // a link into one is one
      {QStringLiteral("/proc/sys/kernel"), documents},  // not writable, even for root
      {dir.filePath("missing"), documents},
      {QString(), documents},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordingFolder(c.folder, documents, home), c.chosen) << c.folder.toStdString();
  // A documents folder that is missing and one with an empty path both lead to home.
  EXPECT_EQ(RecordingFolder(QStringLiteral("/usr/bin"), dir.filePath("no-documents"), home), home);
  EXPECT_EQ(RecordingFolder(QStringLiteral("/usr/bin"), QString(), home), home);
}

}  // namespace
}  // namespace corvane::test
