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

// For QProcess::setChildProcessModifier: drops root's rights in the started program.
void DropRootInChild();

}  // namespace corvane::test
