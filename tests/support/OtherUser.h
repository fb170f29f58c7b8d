#pragma once
// Runs a piece of a test as a user without root's rights over files: in a child
// process that, when the tests run as root, becomes the unprivileged "nobody" (65534);
// otherwise the child is the same ordinary user. The text the piece returns comes
// back to the parent.
#include <QString>
#include <functional>

namespace corvane::test {

constexpr unsigned kOtherUid = 65534;

bool RunningAsRoot();

// Runs `piece` in a child process (as above); returns its text, or "<child failed>".
QString RunAsUnprivileged(const std::function<QString()>& piece);

// Runs `piece` in a child process as the same user: for limits (a file-size limit,
// say) that must not outlive the piece.
QString RunInChild(const std::function<QString()>& piece);

// In the calling process: files may grow to `bytes` at most, and a write past the
// limit fails with "File too large" instead of ending the process (SIGXFSZ ignored).
// Meant for a child process.
void LimitFileSize(long bytes);

// For QProcess::setChildProcessModifier: drops root's rights in the started program.
void DropRootInChild();

// A copy of `file`, readable and runnable by anyone, in a temporary folder anyone may
// enter (kept until the tests end): the build tree may lie in a folder only its owner
// can enter (a clone made inside `mktemp -d`), and a test may start the program as
// another user.
QString CopyAnyoneMayRun(const QString& file);

}  // namespace corvane::test
