#include "core/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

namespace {

QString FailureText(const QIODevice& device, const QString& fallback) {
  const QString text = device.errorString();
  return text.isEmpty() || text == QLatin1String("Unknown error") ? fallback : text;
}

// A plain QFile (append mode, or a device written in place): flush before judging,
// because a buffered write into a full device only fails when the bytes leave.
TextWriteResult WriteInPlace(const QString& path, QIODevice::OpenMode mode,
                             const std::function<bool(QIODevice&)>& produce) {
  QFile file(path);
  if (!file.open(mode | QIODevice::WriteOnly)) {
    return {false, FailureText(file, QStringLiteral("Cannot open %1").arg(path))};
  }
  const bool produced = produce(file);
  const bool flushed = file.flush();
  const bool clean = file.error() == QFileDevice::NoError;
  TextWriteResult result{produced && flushed && clean, {}};
  if (!result.ok) result.error = FailureText(file, QStringLiteral("Write to %1 failed").arg(path));
  file.close();
  return result;
}

}  // namespace

TextWriteResult WriteTextFile(const QString& path, bool append,
                              const std::function<bool(QIODevice&)>& produce) {
  if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
  if (append) return WriteInPlace(path, QIODevice::Append, produce);

  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    if (info.isDir()) return {false, QStringLiteral("%1 is a folder").arg(path)};
    return WriteInPlace(path, QIODevice::NotOpen, produce);  // nothing to truncate or seek
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return {false, FailureText(file, QStringLiteral("Cannot open %1").arg(path))};
  }
  if (!produce(file) || file.error() != QFileDevice::NoError) {
    TextWriteResult result{false, FailureText(file, QStringLiteral("Write to %1 failed").arg(path))};
    file.cancelWriting();
    file.commit();  // with writing cancelled this only discards the temporary file
    return result;
  }
  if (!file.commit()) {
    return {false, FailureText(file, QStringLiteral("Write to %1 failed").arg(path))};
  }
  return {true, {}};
}

bool WriteLine(QIODevice& out, const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.append("\r\n", 2);
  return out.write(bytes) == bytes.size();
}

}  // namespace corvane
