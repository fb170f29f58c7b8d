#pragma once

namespace corvane {

// The whole program: command line, USB backend, forms, event loop. Returns the exit status.
int RunApplication(int argc, char** argv);

}  // namespace corvane
