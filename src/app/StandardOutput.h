#pragma once
// Standard output of the runs without windows and of --help, --version and
// --udev-rule. Each line goes out at once and is checked; the first failure is kept,
// and everything after it is dropped. A reader that went away (a broken pipe) ends a
// run as Ctrl-C does; any other failure (a full disk, /dev/full) is reported with the
// system's reason and ends the run too.
//
// SIGPIPE is ignored for the whole program (IgnoreBrokenPipeSignal), so a broken pipe
// shows here, or in the USB trace, as a failed write instead of ending the program.
#include <QString>

namespace corvane::stdoutput {

// Writes `text` and a line end to standard output. False when standard output failed,
// now or before.
bool Line(const QString& text);
// Writes `text` as it is.
bool Text(const QString& text);

// Standard output failed; Broken: its reader went away.
bool Failed();
bool Broken();
// A write to standard output made elsewhere (the streamed rows' writer thread) failed
// with `code`: from now on as if one of these had.
void NoteFailure(int code);

// The status a run ends with, given the one it would have: unchanged when standard
// output took everything; else the failure's one line on standard error and 2, or 141
// for a broken pipe (unless `status` is already 2: a file not written whole).
int Finish(int status);

// From now on a write to a pipe without a reader fails with EPIPE instead of killing
// the program.
void IgnoreBrokenPipeSignal();

}  // namespace corvane::stdoutput
