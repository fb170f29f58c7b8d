/*
 * Formats the collected samples as a block of text lines, writes such a block to a file, and
 * proposes where that file should lie. Building and writing are separate steps: RecordingBlock
 * only reads the state, and WriteRecording takes finished lines. The proposed path depends on the
 * folders' state at the time of the call.
 */
#include "measure/Recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include "core/FileNames.h"
#include "core/TextRules.h"

namespace corvane {

QString RecordingDate(const QDateTime& when) { return when.toString(QStringLiteral("MM-dd-yyyy")); }

QString RecordingTime(const QDateTime& when) { return when.toString(QStringLiteral("HH:mm:ss")); }

QStringList RecordingBlock(const MeasureState& m, const RecordingHeader& header) {
  // Samples start at index 11, and the clamp keeps n within 0 to 1000. A SampleIndex of 14 gives n
  // = 3: samples 11 to 13, numbered 0 to 2. At 11 or below, only the header and END remain.
  const int n = std::clamp(m.SampleIndex, 11, 1011) - 11;
  QStringList lines;
  lines << QStringLiteral("Collect Reg0:&h") + header.reg0 + QStringLiteral(" :Reg1 &h") + header.reg1 +
               QStringLiteral(",Interval ") + header.interval + QStringLiteral(", ") + RecordingDate(header.when) +
               QLatin1Char(',') + RecordingTime(header.when) + QStringLiteral(", Qty") + SignedText(n);
  for (int j = 0; j < n; ++j)
    lines << SignedText(j) + QLatin1Char(',') + SignedText(m.Samples[static_cast<std::size_t>(11 + j)]);
  lines << QStringLiteral("END");
  return lines;
}

TextWriteResult WriteRecording(const QString& path, bool append, const QStringList& block, AppendFailure onFailure) {
  return WriteTextFile(
      path, append,
      [&](QIODevice& out) {
        for (const QString& line : block)
          if (!WriteLine(out, line)) return false;
        return true;
      },
      onFailure);
}

namespace {

// Folders a package installs into: never a place for the user's data, even when the
// program runs as root and could write there.
bool IsSystemFolder(const QString& folder) {
  static const QStringList roots = {QStringLiteral("/usr"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
                                    QStringLiteral("/lib"), QStringLiteral("/opt")};
  // The canonical path catches a link that leads into a system folder; it is empty for a missing
  // folder and then matches no root.
  for (const QString& path : {QDir::cleanPath(folder), QFileInfo(folder).canonicalFilePath()}) {
    // The added slash keeps a folder such as /usrdata from matching /usr.
    for (const QString& root : roots)
      if (path == root || path.startsWith(root + QLatin1Char('/'))) return true;
  }
  return false;
}

bool IsWritableFolder(const QString& folder) {
  // Creating a file in a folder needs both write and search permission, checked here for the
  // effective user.
  return !folder.isEmpty() && QFileInfo(folder).isDir() &&
         ::faccessat(AT_FDCWD, EncodeFileName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

QString RecordingFolder(const QString& programFolder, const QString& documentsFolder, const QString& homeFolder) {
  if (IsWritableFolder(programFolder) && !IsSystemFolder(programFolder)) return programFolder;
  // Documents only has to exist; its write permission is not tested, nor is the home folder's.
  if (!documentsFolder.isEmpty() && QFileInfo(documentsFolder).isDir()) return documentsFolder;
  return homeFolder;
}

QString DefaultRecordingPath(const QString& programFolder) {
  return RecordingFolder(programFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                         QDir::homePath()) +
         QStringLiteral("/Data.txt");
}

}  // namespace corvane
