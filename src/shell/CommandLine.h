#pragma once
// The program's command line: backend choice, chip choice, USB trace, vendor ID and
// the simulated scene.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "sim/SimScene.h"

namespace corvane {

struct LaunchOptions {
  bool simulate = false;
  int chipIndex = 0;  // start-up list index to choose once a board is attached; 0 = none
  QString usbTraceFile;
  std::uint16_t vendorId = CORVANE_DEFAULT_VENDOR_ID;
  sim::SimScene scene;
};

struct LaunchRequest {
  enum class Outcome { Run, ShowHelp, ShowVersion, Error };
  Outcome outcome = Outcome::Run;
  LaunchOptions options;
  QString text;  // the help or version text, or what is wrong with the command line
  bool unknownOption = false;  // the error is an option (or a missing value) the parser does not know
};

// Exit status for a command line that cannot be run.
constexpr int kUsageExitCode = 2;

void AddLaunchOptions(QCommandLineParser& parser);
// `arguments` starts with the program name, like QCoreApplication::arguments().
LaunchRequest ParseLaunchOptions(QCommandLineParser& parser, const QStringList& arguments);

// The start-up list index of a chip name ("LXQ6547" -> 3, either case); 0 when unknown.
int ChipIndexFromName(const QString& name);
// "0xC0A1" or "C0A1"; nothing when it is not a 16-bit hexadecimal number.
std::optional<std::uint16_t> ParseVendorId(const QString& text);

}  // namespace corvane
