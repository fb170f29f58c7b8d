// Start-up probe for tools/bench.sh: runs the program as the quick-start command does
// and, once the start-up form is on screen, prints the steady clock and ends the program.
#include "WindowWatch.h"
#include "app/Application.h"

namespace {

void watchForTheStartupForm() { WatchForShownWindow("frmStartup"); }
Q_COREAPP_STARTUP_FUNCTION(watchForTheStartupForm)

}  // namespace

int main(int argc, char** argv) { return corvane::RunApplication(argc, argv); }
