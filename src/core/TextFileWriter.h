#pragma once
// One writer for every file the program keeps (measurement file, script CSV, samples
// CSV, chart pictures): the caller produces the bytes into a device; this decides how
// the path is opened and reports every failure with the file's path and the system's
// reason ("PATH: No space left on device"), or "Write to PATH failed" when the
// producer gave up without one.
//
// Nothing waits on open: a FIFO nobody reads is refused at once. A link owned by
// another user in a shared sticky folder (such as /tmp) is not followed.
//
// Replace mode: a regular file (or a new one) is written to a temporary file that is
// renamed over it only when every byte has been written, synced and counted, so a
// failure leaves the previous file whole and a failed new file leaves nothing. A
// writable file in a folder that takes no new file is written in place; only then a
// failure leaves the lines already written, and the message says the old content is
// lost. A target that exists and is not a regular file (a device such as /dev/full,
// a FIFO) is written directly, never replaced.
// Append mode appends; a failure leaves the old content and the lines already written,
// or (AppendFailure::TakeBack) the file cut back to its size before the append.
#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

namespace corvane {

struct TextWriteResult {
  bool ok = false;
  QString error;  // the file's path and the system's description when !ok
};

// What an append that fails part-way leaves: the lines written (the windows' "Write to
// Disk"), or the file as it was before it (runs without windows, where a script reads
// the file next and a torn block would pass for data).
enum class AppendFailure { KeepWritten, TakeBack };

// `produce` writes into the device and returns false to abandon the write (its
// device error, if any, is the one reported). Lines are the caller's: use WriteLine.
TextWriteResult WriteTextFile(const QString& path, bool append,
                              const std::function<bool(QIODevice&)>& produce,
                              AppendFailure onFailure = AppendFailure::KeepWritten);

// Checks without waiting or changing anything that `path` can be written (append or replace):
// an existing target is opened for writing non-blocking, a new file's folder is checked.
TextWriteResult CheckWritableTarget(const QString& path, bool append);

// One file of a ReplaceFiles: its path and what goes into it.
struct FileOutput {
  QString path;
  std::function<bool(QIODevice&)> produce;
};

// Replaces several files as one: every file is written, synced and counted before any
// is renamed into place, so a failure while writing (a full disk) leaves every old
// file whole. The first failure is reported.
TextWriteResult ReplaceFiles(const std::vector<FileOutput>& outputs);

// Opens `path` to append to it for as long as the caller writes (a log kept open), the
// way every output is opened: never waiting on a FIFO nobody reads, no link of another
// user followed in a shared folder, a folder refused. Returns the descriptor (blocking
// writes, close-on-exec; the caller closes it), or -1 with the reason in `error`.
int OpenForAppending(const QString& path, QString* error);
// The same, appending or (`append` false) emptying the file first: for a trace.
int OpenKeptOutput(const QString& path, bool append, QString* error);

// "PATH: the system's description of `code`", as every failure of a write reads.
QString FileFailure(const QString& path, int code);

// Writes `line` (encoded as UTF-8; the program's own lines are ASCII) and CR LF.
// False when the device refused the bytes.
bool WriteLine(QIODevice& out, const QString& line);

}  // namespace corvane
