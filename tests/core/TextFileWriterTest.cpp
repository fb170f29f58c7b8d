#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/FileNames.h"
#include "core/TextFileWriter.h"
#include "support/OtherUser.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

// Failures read as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TextWriteResult WriteLines(const QString& path, bool append, const QStringList& lines) {
  return WriteTextFile(path, append, [&](QIODevice& out) {
    for (const QString& line : lines)
      if (!WriteLine(out, line)) return false;
    return true;
  });
}

}  // namespace

TEST(TextFileWriter, ReplaceWritesCrLfLinesAndAppendAddsAfterThem) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  ASSERT_TRUE(WriteLines(path, true, {"first"}).ok);  // append creates a missing file
  ASSERT_TRUE(WriteLines(path, true, {"second"}).ok);
  EXPECT_EQ(ReadAll(path), QByteArray("first\r\nsecond\r\n"));
  ASSERT_TRUE(WriteLines(path, false, {"only"}).ok);
  EXPECT_EQ(ReadAll(path), QByteArray("only\r\n"));
}

// A file name is bytes: decoded and encoded again it is the same bytes, whether or not
// it is UTF-8, and a valid one decodes as Qt decodes it; the writer, the append and the
// reader open the name as its bytes.
TEST(FileNames, AreBytesBothWays) {
  const QByteArray names[] = {"plain.txt", "x\xff.txt", "\xc3\xbc.txt", "cut\xc3", "\xed\xa0\x80.txt",
                              "\xf4\x90\x80\x80", "\xc0\xaf", "\xf0\x9f\x98\x80 ok", "\x80\x80\xff\xfe"};
  for (const QByteArray& name : names) {
    SCOPED_TRACE(name.toHex().toStdString());
    const QString decoded = DecodeFileName(name);
    EXPECT_EQ(EncodeFileName(decoded), name);
    if (QString::fromUtf8(name).toUtf8() == name) {
      EXPECT_EQ(decoded, QString::fromUtf8(name));
    }
  }
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  for (const char* bytes : {"x\xff.txt", "\xfe\xfd"}) {
    const QString path = DecodeFileName(folder + "/" + bytes);
    ASSERT_TRUE(WriteTextFile(path, false, [](QIODevice& out) { return WriteLine(out, QStringLiteral("one")); }).ok);
    ASSERT_TRUE(WriteTextFile(path, true, [](QIODevice& out) { return WriteLine(out, QStringLiteral("two")); }).ok);
    const int fd = ::open((folder + "/" + bytes).constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << "the name written is the bytes given";
    char got[32] = {};
    EXPECT_EQ(::read(fd, got, sizeof got - 1), 10);
    ::close(fd);
    EXPECT_STREQ(got, "one\r\ntwo\r\n");
    ::unlink((folder + "/" + bytes).constData());  // the folder's clean-up goes by Qt's names
  }

  // What a file dialog gives back for a name that is not UTF-8 is the file on the disk
  // again; two names Qt shows alike stay as shown.
  const QByteArray one = folder + "/d\xff.txt";
  const QByteArray twins[] = {folder + "/e\xff.txt", folder + "/e\xfe.txt"};
  for (const QByteArray& name : {one, twins[0], twins[1]}) ::close(::open(name.constData(), O_WRONLY | O_CREAT, 0600));
  EXPECT_EQ(EncodeFileName(ChosenFileName(QString::fromUtf8(one))), one);
  EXPECT_EQ(ChosenFileName(QString::fromUtf8(twins[0])), QString::fromUtf8(twins[0]));
  EXPECT_EQ(ChosenFileName(dir.path() + "/plain.txt"), dir.path() + "/plain.txt");
  for (const QByteArray& name : {one, twins[0], twins[1]}) ::unlink(name.constData());
}

TEST(TextFileWriter, ReplaceThatFailsPartWayLeavesThePreviousFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  ASSERT_TRUE(WriteLines(path, false, {"kept"}).ok);
  const auto result = WriteTextFile(path, false, [](QIODevice& out) {
    WriteLine(out, QStringLiteral("partial"));
    return false;  // the producer gives up after some bytes
  });
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(ReadAll(path), QByteArray("kept\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});  // no temporary left
}

TEST(TextFileWriter, FailuresCarryTheSystemsDescription) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain");
  ASSERT_TRUE(WriteLines(plain, false, {"x"}).ok);
  struct Case { QString path; bool append; QString error; };
  const Case cases[] = {
      // a device: written in place, fails when the bytes leave
      {QStringLiteral("/dev/full"), false, QStringLiteral("/dev/full: No space left on device")},
      {QStringLiteral("/dev/full"), true, QStringLiteral("/dev/full: No space left on device")},
      {plain + "/child.txt", false, plain + "/child.txt: Not a directory"},  // fails as root too
      {plain + "/child.txt", true, plain + "/child.txt: Not a directory"},
      {dir.path(), false, dir.path() + ": Is a directory"},
      {dir.path(), true, dir.path() + ": Is a directory"},
      {dir.filePath("missing/new.txt"), false, dir.filePath("missing/new.txt") + ": No such file or directory"},
      {dir.filePath("missing/new.txt"), true, dir.filePath("missing/new.txt") + ": No such file or directory"},
      {QString(), false, QStringLiteral("No file name given")},
  };
  for (const auto& c : cases) {
    const auto result = WriteLines(c.path, c.append, {"line"});
    EXPECT_FALSE(result.ok) << c.path.toStdString();
    EXPECT_EQ(result.error, c.error) << (c.append ? "append" : "replace");
  }
  // A file of the kernel's: root may open it, but no copy can be made beside it.
  const auto proc = WriteLines(QStringLiteral("/proc/version"), false, {"line"});
  EXPECT_EQ(proc.error, test::RunningAsRoot()
                            ? QStringLiteral("/proc/version: its new copy cannot be made in its folder (No such file or directory)")
                            : QStringLiteral("/proc/version: Permission denied"));
  EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());  // still the device
  EXPECT_EQ(ReadAll(plain), QByteArray("x\r\n"));
}

namespace {

// A folder with a prepared output target in it; `path` is what the writer is given.
struct Target {
  QString path;
  QByteArray before;  // the content that must stay (empty: nothing may appear)
};

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

// The pre-check: what it accepts and refuses, with the path and the system's reason,
// and that it leaves every target as it was.
TEST(TextFileWriterCheck, AcceptsWhatCanBeWrittenAndRefusesTheRestWithItsReason) {
  QTemporaryDir dir;
  const QString regular = dir.filePath("data.txt");
  ASSERT_TRUE(WriteLines(regular, false, {"old"}).ok);
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    QString path;
    bool ok;
    QString reason;
  };
  const Case cases[] = {
      {regular, true, {}},
      {dir.filePath("new.txt"), true, {}},
      {QStringLiteral("/dev/full"), true, {}},  // a device is written in place
      {dir.filePath("missing/new.txt"), false, QStringLiteral("No such file or directory")},
      {regular + "/child.txt", false, QStringLiteral("Not a directory")},
      {dir.path(), false, QStringLiteral("Is a directory")},
      {fifo, false, QStringLiteral("nothing is reading this FIFO")},
  };
  for (const bool append : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.toStdString() + (append ? " append" : " replace"));
      const auto result = CheckWritableTarget(c.path, append);
      EXPECT_EQ(result.ok, c.ok);
      if (!c.ok) {
        EXPECT_TRUE(result.error.startsWith(c.path + ": ")) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.reason)) << result.error.toStdString();
      }
    }
  }
  EXPECT_EQ(FileBytes(regular), QByteArray("old\r\n"));
  EXPECT_FALSE(Exists(dir.filePath("new.txt")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{"data.txt", "fifo"}));
}

// A FIFO with a reader passes, and the reader does not see its input end between the
// check and the write (the check's writer stays open until the write takes it).
TEST(TextFileWriterCheck, AFifoWithAReaderKeepsItsReaderUntilTheWrite) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(CheckWritableTarget(fifo, false).ok);
  char buffer[64];
  errno = 0;
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), -1);  // no data yet, but not the end
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_TRUE(WriteLines(fifo, false, {"line"}).ok);
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
  EXPECT_EQ(QByteArray(buffer, 6), QByteArray("line\r\n"));
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);  // the writer is gone now
  ::close(reader);
}

// Without root's rights: a writable file in a folder the user cannot write passes (it is
// written in place); a new file there, or a file the user cannot write, does not.
TEST(TextFileWriterCheck, AnUnwritableFolderRefusesNewFilesButNotWritableOnes) {
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString writable = folder + "/writable.txt";
  const QString readOnly = folder + "/readonly.txt";
  ASSERT_TRUE(WriteLines(writable, false, {"old"}).ok);
  ASSERT_TRUE(WriteLines(readOnly, false, {"old"}).ok);
  ASSERT_EQ(::chmod(QFile::encodeName(writable).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  const QString seen = test::RunAsUnprivileged([&] {
    QStringList lines;
    for (const QString& path : {writable, readOnly, folder + "/new.txt"}) {
      const auto result = CheckWritableTarget(path, false);
      lines << (result.ok ? QStringLiteral("ok") : result.error);
    }
    return lines.join('\n');
  });
  EXPECT_EQ(seen, QStringList({"ok", readOnly + ": Permission denied", folder + "/new.txt: Permission denied"}).join('\n'));
  ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A link in a shared sticky folder, owned by someone else, is refused by the check and
// by the writer, as the kernel refuses to follow it; the link's own user may follow it.
TEST(TextFileWriterCheck, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  QTemporaryDir dir;
  const QString shared = dir.filePath("shared");
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QString victim = dir.filePath("victim.txt");
  ASSERT_TRUE(WriteLines(victim, false, {"precious"}).ok);
  const QString planted = shared + "/data.csv";
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
  ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), test::kOtherUid, test::kOtherUid), 0);
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    const auto checked = CheckWritableTarget(planted, append);
    EXPECT_FALSE(checked.ok);
    EXPECT_TRUE(checked.error.startsWith(planted + ": Permission denied")) << checked.error.toStdString();
    const auto written = WriteLines(planted, append, {"evil"});
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, checked.error);
  }
  EXPECT_EQ(FileBytes(victim), QByteArray("precious\r\n"));
  // The folder's owner (root here) owns the link: followed, as the kernel would.
  ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 0, 0), 0);
  EXPECT_TRUE(CheckWritableTarget(planted, false).ok);
  // So too when the folder and the link are another user's: the writer need own neither.
  ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), test::kOtherUid, test::kOtherUid), 0);
  ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), test::kOtherUid, test::kOtherUid), 0);
  EXPECT_TRUE(CheckWritableTarget(planted, false).ok);
  const auto followed = WriteLines(planted, true, {"added"});
  EXPECT_TRUE(followed.ok) << followed.error.toStdString();
  EXPECT_EQ(FileBytes(victim), QByteArray("precious\r\nadded\r\n"));
}

// A new file right under the root folder is checked against that folder, which a user
// without root's rights may not write.
TEST(TextFileWriterCheck, ANewFileInTheRootFolderIsCheckedAgainstIt) {
  const QString path = QStringLiteral("/corvane-check-%1.txt").arg(::getpid());
  const QString seen = test::RunAsUnprivileged([&] {
    const auto result = CheckWritableTarget(path, false);
    return result.ok ? QStringLiteral("ok") : result.error;
  });
  EXPECT_EQ(seen, path + ": Permission denied");
  EXPECT_FALSE(Exists(path));
}

// A FIFO whose reader is slow to read takes more than a pipe holds: the write waits
// for the reader instead of failing when the pipe is full.
TEST(TextFileWriterCheck, AFifoWithASlowReaderGetsEveryByte) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  QStringList lines;  // 200 KiB, more than three pipes' worth
  for (int n = 0; n < 4000; ++n) lines << QStringLiteral("%1").arg(n, 48, 10, QLatin1Char('0'));
  TextWriteResult result;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    result = WriteLines(fifo, false, lines);
    done = true;
  });
  // The reader starts only once the pipe is full (or the write has given up).
  int held = 0;
  while (!done && (::ioctl(reader, FIONREAD, &held) != 0 || held < 64 * 1024))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QByteArray got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, n);
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      break;
    }
  }
  writer.join();
  ::close(reader);
  EXPECT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(got, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

// A FIFO checked and then replaced by another before the write: the bytes go to the
// FIFO that is there at the write, not to the writer the check kept for the old one.
TEST(TextFileWriterCheck, AFifoReplacedAfterTheCheckGetsTheBytes) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    const QByteArray name = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    const int oldReader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(oldReader, 0);
    ASSERT_TRUE(CheckWritableTarget(fifo, append).ok);
    ASSERT_EQ(::unlink(name.constData()), 0);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    const int newReader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(newReader, 0);
    ASSERT_TRUE(WriteLines(fifo, append, {"line"}).ok);
    char buffer[64];
    EXPECT_EQ(::read(newReader, buffer, sizeof buffer), 6);
    EXPECT_EQ(::read(oldReader, buffer, sizeof buffer), 0);  // nothing, and its writer gone
    ::close(oldReader);
    ::close(newReader);
  }
}

namespace {

// Lines of 50 bytes (with CR LF) that fill `bytes` and end with "END".
QStringList LinesOf(qint64 bytes) {
  QStringList lines;
  for (qint64 n = 0; n < bytes / 50; ++n) lines << QStringLiteral("%1").arg(n, 48, 10, QLatin1Char('0'));
  lines << QStringLiteral("END");
  return lines;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

}  // namespace

// A replace that meets a full file system (here a file-size limit, so the failure comes
// at a known byte) fails at any byte count, below Qt's 16 KiB buffer and past it, names
// the file and the system's reason, and leaves the old file whole or no new file at all.
TEST(TextFileWriterLimits, AReplaceThatFailsAtAnyByteCountKeepsTheOldFile) {
  for (const long limit : {1024L, 16 * 1024L, 1024 * 1024L}) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::to_string(limit) + (existing ? " existing" : " new"));
      QTemporaryDir dir;
      const QString path = dir.filePath("data.txt");
      const QByteArray old(limit / 2 + 929, 'o');  // a file that fits the limit
      if (existing) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
      }
      const QString seen = test::RunInChild([&] {
        test::LimitFileSize(limit);
        const auto result = WriteLines(path, false, LinesOf(limit + limit / 2 + 100));
        return result.ok ? QStringLiteral("ok") : result.error;
      });
      EXPECT_EQ(seen, path + ": File too large");
      if (existing) {
        EXPECT_EQ(FileBytes(path), old);
      }
      EXPECT_EQ(Entries(dir.path()), existing ? QStringList{"data.txt"} : QStringList{});
    }
  }
}

// Appending keeps what was there and the lines that fitted; the end marker is not
// there, and the failure names the file and the reason.
TEST(TextFileWriterLimits, AnAppendThatFailsKeepsTheOldContentAndTheLinesWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("data.txt");
  ASSERT_TRUE(WriteLines(path, false, {"Collect old", "END"}).ok);
  const QString seen = test::RunInChild([&] {
    test::LimitFileSize(1024);
    const auto result = WriteLines(path, true, LinesOf(1500));
    return result.ok ? QStringLiteral("ok") : result.error;
  });
  EXPECT_EQ(seen, path + ": File too large");
  const QByteArray now = FileBytes(path);
  EXPECT_EQ(now.size(), 1024);
  EXPECT_TRUE(now.startsWith("Collect old\r\nEND\r\n" + LinesOf(100).first().toLatin1())) << now.left(40).toStdString();
  EXPECT_FALSE(now.endsWith("END\r\n"));
}

// A writable file in a folder the user cannot write is written in place rather than
// refused; a failure part-way then leaves the lines written and says the old content
// is lost.
TEST(TextFileWriterLimits, AFileInAnUnwritableFolderIsWrittenInPlace) {
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + "/data.txt";
  ASSERT_TRUE(WriteLines(path, false, {"old"}).ok);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  EXPECT_EQ(test::RunAsUnprivileged([&] {
              const auto result = WriteLines(path, false, {"new", "END"});
              return result.ok ? QStringLiteral("ok") : result.error;
            }),
            QStringLiteral("ok"));
  EXPECT_EQ(FileBytes(path), QByteArray("new\r\nEND\r\n"));
  const QString seen = test::RunAsUnprivileged([&] {
    test::LimitFileSize(1024);
    const auto result = WriteLines(path, false, LinesOf(1500));
    return result.ok ? QStringLiteral("ok") : result.error;
  });
  EXPECT_TRUE(seen.startsWith(path + ": File too large")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("old content is lost")) << seen.toStdString();
  EXPECT_EQ(FileBytes(path), FileBytes(path).left(1024));
  EXPECT_EQ(FileBytes(path).size(), 1024);
  EXPECT_TRUE(FileBytes(path).startsWith(LinesOf(100).first().toLatin1()));
  EXPECT_EQ(Entries(folder), QStringList{"data.txt"});
  ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// The end of a replace: a rename that fails is a failure with its reason and leaves
// no temporary file; a producer that gives up without a device error gets the plain
// "Write to PATH failed" in every mode.
TEST(TextFileWriter, ACommitThatCannotRenameFailsAndLeavesNothingBehind) {
  QTemporaryDir dir;
  const QString path = dir.filePath("data.txt");
  ASSERT_TRUE(WriteLines(path, false, {"old"}).ok);
  const auto result = WriteTextFile(path, false, [&](QIODevice& out) {
    // While the lines are being written, the target becomes a folder.
    QFile::remove(path);
    QDir().mkdir(path);
    QFile(path + "/inside").open(QIODevice::WriteOnly);
    return WriteLine(out, QStringLiteral("new"));
  });
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, path + ": Is a directory");
  EXPECT_EQ(Entries(dir.path()), QStringList{"data.txt"});
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(TextFileWriter, AProducerThatGivesUpGetsTheFallbackTextInEveryMode) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("existing.txt");
  ASSERT_TRUE(WriteLines(existing, false, {"old"}).ok);
  struct Case {
    QString path;
    bool append;
  };
  const Case cases[] = {{existing, false}, {existing, true}, {dir.filePath("new.txt"), false},
                        {QStringLiteral("/dev/null"), false}, {QStringLiteral("/dev/null"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + (c.append ? " append" : " replace"));
    const auto result = WriteTextFile(c.path, c.append, [](QIODevice& out) {
      WriteLine(out, QStringLiteral("partial"));
      return false;
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("Write to %1 failed").arg(c.path));
  }
  EXPECT_EQ(FileBytes(existing), QByteArray("old\r\npartial\r\n"));  // the append kept its lines
  EXPECT_EQ(Entries(dir.path()), QStringList{"existing.txt"});      // the new file was never made
}
