#pragma once
// One writer for every text file the program keeps (measurement file, script CSV):
// the caller produces the lines into an open device; this decides how the path is
// opened and reports the system's description of any failure.
//
// Replace mode: a regular file (or a new one) is written through QSaveFile, so a
// failure leaves the previous file whole. A target that exists and is not a regular
// file (a device such as /dev/full, a FIFO) is written directly, never replaced.
// Append mode appends; a failure leaves the lines already written.
#include <QIODevice>
#include <QString>
#include <functional>

namespace corvane {

struct TextWriteResult {
  bool ok = false;
  QString error;  // the file's path and the system's description when !ok
};

// `produce` writes into the device and returns false to abandon the write (its
// device error, if any, is the one reported). Lines are the caller's: use WriteLine.
TextWriteResult WriteTextFile(const QString& path, bool append,
                              const std::function<bool(QIODevice&)>& produce);

// Checks without waiting or changing anything that `path` can be written (append or replace):
// an existing target is opened for writing non-blocking, a new file's folder is checked.
TextWriteResult CheckWritableTarget(const QString& path, bool append);

// Writes `line` (encoded as UTF-8; the program's own lines are ASCII) and CR LF.
// False when the device refused the bytes.
bool WriteLine(QIODevice& out, const QString& line);

}  // namespace corvane
