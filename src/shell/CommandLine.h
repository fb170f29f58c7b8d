#pragma once
// The program's command line: backend choice, chip choice, USB trace, vendor ID, the
// simulated board (scene, latency, its window) and the subcommands that run without
// windows. It is judged before any application object exists, so help, version and
// usage errors never need a display.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/SimScene.h"

namespace corvane {

// Faults of the simulated board given on the command line (--sim-fault).
struct SimFaultOptions {
  bool chipSilent = false;        // the chip does not answer: status 0 in every sensor reply
  bool repliesWithheld = false;   // every reply times out
  int shortReplyBytes = -1;       // >= 0: replies carry at most this many bytes
  int unplugAfterTransfers = -1;  // >= 0: the board is pulled out after this many transfers
  int replugAfterMs = -1;         // >= 0: and comes back this many milliseconds later
};

struct LaunchOptions {
  bool simulate = false;   // also set by --sim-window
  bool simWindow = false;  // open the simulated board's window at start
  int simLatencyMs = 0;    // per-transfer latency of the simulated board
  bool simVirtualTime = false;  // subcommands: a clock whose waits take no real time
  bool simUnplugged = false;    // the simulated board starts unplugged
  SimFaultOptions simFaults;
  int chipIndex = 0;       // start-up list index to choose once a board is attached; 0 = none
  QString usbTraceFile;
  QString board;           // --board: a port path or serial number; empty = the first free board
  int simBoards = 1;       // simulated boards on the bench, sim-1 ... sim-N
  std::uint16_t vendorId = CORVANE_DEFAULT_VENDOR_ID;
  sim::SimScene scene;
};

// `corvane-als NAME [options] [arguments]`: a run without windows. Its options come on
// top of the program's own (board choice, trace, scene); read them from the parser.
struct SubcommandEntry {
  QString name;
  QString syntax;   // the arguments and options after the name, for the help text
  QString summary;  // one line, with an example
  QList<QCommandLineOption> options;
  QStringList repeatable;  // its value options that may be given more than once
  int minArguments = 0;
  int maxArguments = 0;
};

struct LaunchRequest {
  enum class Outcome { Run, ShowHelp, ShowVersion, ShowUdevRule, ListBoards, Error };
  Outcome outcome = Outcome::Run;
  LaunchOptions options;
  QString subcommand;      // empty: the windows
  QStringList arguments;   // the subcommand's arguments (after its name)
  QString text;            // the help, version or udev rule text, or what is wrong with the command line
};

// Most simulated boards one bench takes.
constexpr int kMaxSimBoards = 16;

// Exit status for a command line that cannot be run.
constexpr int kUsageExitCode = 2;

// `arguments` starts with the program name, like QCoreApplication::arguments(). The
// window system's own options (-platform NAME, -style NAME, ...) are left for the
// application object and never judged here. The parser ends up holding the program's
// options and, when one was named, the subcommand's.
LaunchRequest ParseLaunchOptions(QCommandLineParser& parser, const QStringList& arguments,
                                 std::span<const SubcommandEntry> subcommands = {});

// The udev rule that lets a user who is not root open a board with this vendor ID.
QString UdevRuleText(std::uint16_t vendorId);

// The start-up list index of a chip name ("LXQ6547" -> 3, either case); 0 when unknown.
int ChipIndexFromName(const QString& name);
// Exactly "0x" and one to four hexadecimal digits ("0xC0A1"); nothing otherwise.
std::optional<std::uint16_t> ParseVendorId(const QString& text);

}  // namespace corvane
