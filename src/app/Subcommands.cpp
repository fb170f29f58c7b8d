#include "app/Subcommands.h"

#include <cstdio>

namespace corvane {

const std::vector<SubcommandSpec>& Subcommands() {
  static const std::vector<SubcommandSpec> none;
  return none;
}

int RunSubcommand(const LaunchRequest& request, const QCommandLineParser&, int, char**) {
  std::fprintf(stderr, "Unknown subcommand \"%s\".\n", qPrintable(request.subcommand));
  return kUsageExitCode;
}

}  // namespace corvane
