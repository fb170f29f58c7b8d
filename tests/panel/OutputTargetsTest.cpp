// Every file the program writes, against every kind of target a user can name: each
// writer reports the file and the system's reason, never waits, and leaves what was
// there whole when it fails. Each case runs in a child process, so that a file-size
// limit or a user without root's rights stays in the case.
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "../script/ScriptRig.h"
#include "measure/ChartPicture.h"
#include "panel/PanelFixture.h"
#include "support/OtherUser.h"

namespace corvane::test {
namespace {

// Every entry under `folder` with what it holds ("<fifo>", "-> target" for links), to
// see that a failed write changed nothing.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
  std::map<QString, QByteArray> seen;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink()) {
      seen[path] = "-> " + info.symLinkTarget().toUtf8();
    } else if (info.isDir()) {
      seen[path] = "<folder>";
    } else if (!info.isFile()) {
      seen[path] = "<special>";
    } else {
      QFile f(path);
      seen[path] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
  }
  return seen;
}

QByteArray Old() { return QByteArrayLiteral("old content\r\nEND\r\n"); }

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

enum class Run { Root, Unprivileged, TinyDisk };

// A target: made in `dir`; the path the writer is given. `neighbour` makes the old
// file beside it that the picture export's double-size copy would replace.
struct TargetKind {
  const char* name;
  std::function<QString(const QString& dir, const std::function<void(const QString&)>& neighbour)> make;
  Run run;
  const char* reason;  // expected after "PATH: "; nullptr: the write succeeds
};

class OutputTargetsTest : public PanelFixture {
 protected:
  OutputTargetsTest() {
    collect(30);  // enough for "Write to Disk" and the samples
  }

  // The writers as the user reaches them; each returns "ok" or the message shown.
  QString record(const QString& path) {
    ui().setText(QStringLiteral("txtFilePath"), path);
    ui().setChecked(QStringLiteral("chkAppend"), false);
    rig().click(QStringLiteral("cmdStartRec_0"));
    return shown(QStringLiteral(" Measurement set(s) written: "));
  }
  QString samples(const QString& path) {
    rig().rig.dialogs.paths.push_back(path);
    panel().findChild<QAction*>(QStringLiteral("mnuExportSamplesCsv"))->trigger();
    return shown(QStringLiteral(" samples exported to "));
  }
  QString picture(const QString& path) {
    rig().rig.dialogs.paths.push_back(path);
    panel().findChild<QAction*>(QStringLiteral("mnuSaveChartPng"))->trigger();
    return shown(QStringLiteral("Chart saved to "));
  }
  static QString scriptCsv(const QString& path) {
    ScriptRig script;
    script.load({"`A88", "04,12", "04,,12"});
    script.engine.cmdExecAll();
    const TextWriteResult result = script.engine.cmdStartRec(path, false);
    return result.ok ? QStringLiteral("ok") : result.error;
  }

  // "ok" when the status line or the one message says it wrote, else the messages.
  QString shown(const QString& success) {
    const QStringList messages = rig().rig.dialogs.messages;
    if (messages.isEmpty() && ui().text(QStringLiteral("Label18")).contains(success)) return QStringLiteral("ok");
    if (messages.size() == 1 && messages[0].contains(success)) return QStringLiteral("ok");
    return messages.join('\n');
  }
};

TEST_F(OutputTargetsTest, EveryWriterAgainstEveryTarget) {
  const auto plain = [](const QString& dir, const auto& neighbour) {
    const QString path = dir + "/out.file";
    Put(path, Old());
    neighbour(path);
    return path;
  };
  const TargetKind targets[] = {
      {"regular", plain, Run::Root, nullptr},
      {"new", [](const QString& dir, const auto&) { return dir + "/new.file"; }, Run::Root, nullptr},
      {"missing folder", [](const QString& dir, const auto&) { return dir + "/missing/out.file"; }, Run::Root,
       "No such file or directory"},
      {"folder",
       [](const QString& dir, const auto&) {
         QDir().mkdir(dir + "/folder");
         return dir + "/folder";
       },
       Run::Root, "Is a directory"},
      {"FIFO without a reader",
       [](const QString& dir, const auto&) {
         ::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600);
         return dir + "/fifo";
       },
       Run::Root, "nothing is reading this FIFO (No such device or address)"},
      {"/dev/full", [](const QString&, const auto&) { return QStringLiteral("/dev/full"); }, Run::Root,
       "No space left on device"},
      {"file in an unwritable folder",
       [](const QString& dir, const auto& neighbour) {
         QDir().mkdir(dir + "/locked");
         const QString path = dir + "/locked/out.file";
         Put(path, Old());
         neighbour(path);
         for (const QString& file : QDir(dir + "/locked").entryList(QDir::Files))
           ::chmod(QFile::encodeName(dir + "/locked/" + file).constData(), 0666);
         ::chmod(QFile::encodeName(dir + "/locked").constData(), 0555);
         return path;
       },
       Run::Unprivileged, nullptr},
      {"new file in an unwritable folder",
       [](const QString& dir, const auto&) {
         QDir().mkdir(dir + "/locked");
         ::chmod(QFile::encodeName(dir + "/locked").constData(), 0555);
         return dir + "/locked/new.file";
       },
       Run::Unprivileged, "Permission denied"},
      {"tiny full file system", plain, Run::TinyDisk, "File too large"},
      {"another user's link in a shared sticky folder",
       [](const QString& dir, const auto&) {
         // Only root can give a link to another user.
         if (!RunningAsRoot()) return QString();
         QDir().mkdir(dir + "/shared");
         ::chmod(QFile::encodeName(dir + "/shared").constData(), 01777);
         Put(dir + "/victim", Old());
         const QByteArray link = QFile::encodeName(dir + "/shared/out.file");
         ::symlink(QFile::encodeName(dir + "/victim").constData(), link.constData());
         ::lchown(link.constData(), kOtherUid, kOtherUid);
         return dir + "/shared/out.file";
       },
       Run::Root, "Permission denied (a link in a shared folder, owned by another user, is not followed)"},
  };
  struct Writer {
    const char* name;
    std::function<QString(const QString&)> write;
    bool twoFiles;  // the picture export writes a double-size copy beside the file
  };
  const Writer writers[] = {
      {"recording", [&](const QString& path) { return record(path); }, false},
      {"samples CSV", [&](const QString& path) { return samples(path); }, false},
      {"chart pictures", [&](const QString& path) { return picture(path); }, true},
      {"script CSV", [](const QString& path) { return scriptCsv(path); }, false},
  };
  for (const Writer& w : writers) {
    for (const TargetKind& t : targets) {
      SCOPED_TRACE(std::string(w.name) + " to " + t.name);
      QTemporaryDir dir;
      ::chmod(QFile::encodeName(dir.path()).constData(), 0777);  // the unprivileged user works in it too
      const QString path = t.make(dir.path(), [&](const QString& beside) {
        if (w.twoFiles) Put(DoubleSizePath(beside), Old() + "2x");
      });
      if (path.isEmpty()) continue;  // a target this user cannot make
      const auto before = Snapshot(dir.path());
      const QDeadlineTimer deadline(5000);
      const auto piece = [&] {
        if (t.run == Run::TinyDisk) LimitFileSize(100);
        return w.write(path);
      };
      const QString seen = t.run == Run::Unprivileged ? RunAsUnprivileged(piece) : RunInChild(piece);
      EXPECT_FALSE(deadline.hasExpired());  // nothing waited
      if (t.reason) {
        EXPECT_EQ(seen, path + ": " + t.reason);
        EXPECT_EQ(Snapshot(dir.path()), before);  // old files whole, nothing new
      } else {
        EXPECT_EQ(seen, QStringLiteral("ok"));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_NE(written.readAll(), Old());
        if (w.twoFiles) {
          EXPECT_NE(Snapshot(dir.path())[DoubleSizePath(path)], Old() + "2x");
        }
      }
      ::chmod(QFile::encodeName(dir.path() + "/locked").constData(), 0755);
    }
  }
}

}  // namespace
}  // namespace corvane::test
