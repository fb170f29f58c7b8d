#include "measure/Recording.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "boardlink/TextRules.h"

namespace corvane {

QString RecordingDate(const QDateTime& when) { return when.toString(QStringLiteral("MM-dd-yyyy")); }

QString RecordingTime(const QDateTime& when) { return when.toString(QStringLiteral("HH:mm:ss")); }

QStringList RecordingBlock(const MeasureState& m, const RecordingHeader& header) {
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

TextWriteResult WriteRecording(const QString& path, bool append, const QStringList& block) {
  return WriteTextFile(path, append, [&](QIODevice& out) {
    for (const QString& line : block)
      if (!WriteLine(out, line)) return false;
    return true;
  });
}

QString DefaultRecordingPath(const QString& programFolder) {
  const QFileInfo folder(programFolder);
  if (!programFolder.isEmpty() && folder.isDir() && folder.isWritable()) return programFolder + QStringLiteral("/Data.txt");
  QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (base.isEmpty()) base = QDir::homePath();
  return base + QStringLiteral("/Data.txt");
}

}  // namespace corvane
