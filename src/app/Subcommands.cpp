#include "app/Subcommands.h"

#include <cstdio>

namespace corvane {

namespace {

QCommandLineOption AddressOption() {
  return {QStringLiteral("address"), QStringLiteral("8-bit device write address in hexadecimal (default 88)."),
          QStringLiteral("hex")};
}

QCommandLineOption UnpluggedOption() {
  return {QStringLiteral("sim-unplugged"), QStringLiteral("Simulated board: start with the board not plugged in.")};
}

std::vector<SubcommandSpec> MakeSubcommands() {
  std::vector<SubcommandSpec> specs;
  specs.push_back({QStringLiteral("script"),
                   QStringLiteral("FILE [--csv OUT [--append]] [--loops N] [--abort-on-fail] [--address HEX]"),
                   QStringLiteral("Runs a script's rows as \"Run All Steps\" does; exit 1 when a read failed. "
                                  "Example: corvane-als script checks.txt --simulate --csv results.csv"),
                   {QCommandLineOption(QStringLiteral("csv"), QStringLiteral("Write the grid as CSV to this file."),
                                       QStringLiteral("out")),
                    QCommandLineOption(QStringLiteral("append"), QStringLiteral("Append to the CSV file.")),
                    QCommandLineOption(QStringLiteral("loops"), QStringLiteral("Run this many passes, as \"Loop Cont\"."),
                                       QStringLiteral("n")),
                    QCommandLineOption(QStringLiteral("abort-on-fail"), QStringLiteral("End the pass at the first failed read.")),
                    AddressOption(), UnpluggedOption()},
                   {},
                   1,
                   1});
  specs.push_back({QStringLiteral("registers"), QStringLiteral("[--write REG=HEX ...] [--address HEX]"),
                   QStringLiteral("Writes the given registers, then reads R0-R8 with their fields. "
                                  "Example: corvane-als registers --simulate --write 4=12"),
                   {QCommandLineOption(QStringLiteral("write"), QStringLiteral("Write register REG (0-8) first."),
                                       QStringLiteral("reg=hex")),
                    AddressOption(), UnpluggedOption()},
                   {QStringLiteral("write")},
                   0,
                   0});
  return specs;
}

}  // namespace

const std::vector<SubcommandSpec>& Subcommands() {
  static const std::vector<SubcommandSpec> specs = MakeSubcommands();
  return specs;
}

int RunSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  if (request.subcommand == QLatin1String("script")) return RunScriptSubcommand(request, parser, argc, argv);
  if (request.subcommand == QLatin1String("registers")) return RunRegistersSubcommand(request, parser, argc, argv);
  std::fprintf(stderr, "Unknown subcommand \"%s\".\n", qPrintable(request.subcommand));
  return kUsageExitCode;
}

}  // namespace corvane
