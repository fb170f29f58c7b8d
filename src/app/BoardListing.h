#pragma once
// `corvane-als --list-boards`: the boards attached now, on standard output. Needs no
// display and takes no board.
#include "shell/CommandLine.h"

namespace corvane {

// 0 also when none is attached; 1 when the USB library cannot be started.
int RunListBoards(const LaunchOptions& options);

}  // namespace corvane
