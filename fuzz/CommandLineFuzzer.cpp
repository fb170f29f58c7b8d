// The command-line parser on any arguments, with the program's own subcommands: the
// bytes split at NUL into arguments.
// Whatever it is given, it answers with an outcome, and a command line it accepts
// holds only values it could run.
#include <QCommandLineParser>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "app/Subcommands.h"
#include "shell/CommandLine.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QStringList arguments{QStringLiteral("corvane-als")};
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!bytes.isEmpty()) {
    for (const QByteArray& argument : bytes.split('\0')) arguments << QString::fromUtf8(argument);
  }
  QCommandLineParser parser;
  const corvane::LaunchRequest request = corvane::ParseLaunchOptions(parser, arguments, corvane::Subcommands());
  using Outcome = corvane::LaunchRequest::Outcome;
  if (request.outcome == Outcome::Error || request.outcome == Outcome::ShowHelp) check(!request.text.isEmpty());
  if (request.outcome == Outcome::Run) {
    const corvane::LaunchOptions& o = request.options;
    check(!o.simWindow || o.simulate);
    check(o.simLatencyMs >= 0 && o.simLatencyMs <= 60000);
    check(o.chipIndex >= 0 && o.chipIndex <= 4);
    check(o.scene.lux >= 0 && o.scene.lux <= 1e6);
    check(o.scene.infrared >= 0 && o.scene.infrared <= 1);
    check(o.scene.proximity >= 0 && o.scene.proximity <= 1);
    check(!parser.isSet(QStringLiteral("usb-trace")) || !o.usbTraceFile.isEmpty());
  }
  return 0;
}
