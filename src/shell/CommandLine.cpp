/*
 * Turns the program's argument list into one LaunchRequest: a text to print (help, version, udev
 * rule), a refusal with its message, or the checked options for a run. ParseLaunchOptions leads:
 * it declares the options, lets a subcommand add its own, strips the arguments meant for Qt,
 * parses, and then runs the checks in a fixed order where the first failure is returned. The
 * checking helpers hand back an empty string when nothing is wrong, while the read helpers return
 * false and fill an error text. Nothing is printed and the program is not ended here; that is left
 * to whoever receives the request.
 */
#include "shell/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

#include "core/FileNames.h"
#include "shell/UdevRuleTemplate.h"
#include "shell/frmStartup.h"
#include "sim/SceneOptions.h"

namespace corvane {

namespace {

// Names are kept without dashes, as QCommandLineParser wants them; the messages put "--" in front.
// The prefix "sim-" has a meaning of its own: ParseLaunchOptions refuses options that begin with
// it unless the simulated board is on, so a new simulator option needs that prefix to be covered.
const QString kSimulate = QStringLiteral("simulate");
const QString kSimWindow = QStringLiteral("sim-window");
const QString kSimLatency = QStringLiteral("sim-latency");
const QString kSimVirtualTime = QStringLiteral("sim-virtual-time");
const QString kSimFault = QStringLiteral("sim-fault");
const QString kChip = QStringLiteral("chip");
const QString kUsbTrace = QStringLiteral("usb-trace");
const QString kVendorId = QStringLiteral("vendor-id");
const QString kUdevRule = QStringLiteral("udev-rule");
const QString kBoard = QStringLiteral("board");
const QString kListBoards = QStringLiteral("list-boards");
const QString kSimBoards = QStringLiteral("sim-boards");
const QString kSimUnplugged = QStringLiteral("sim-unplugged");

// Longest per-transfer latency the simulated board accepts: a minute.
constexpr int kMaxSimLatencyMs = 60000;

// Walks the indexes from 1 until one has no name, so no count is kept here; a gap in the numbering
// would cut the list short. ChipIndexFromName walks the same way, which keeps the names offered
// and the names accepted alike.
QString chipNames() {
  QStringList names;
  for (int i = 1; !ChipTypeForIndex(i).isEmpty(); ++i) names << ChipTypeForIndex(i);
  return names.join(QStringLiteral(", "));
}

// Starts from a fresh request, so options already read before the refusal are dropped with the old
// one.
LaunchRequest failure(const QString& text) {
  LaunchRequest request;
  request.outcome = LaunchRequest::Outcome::Error;
  request.text = text;
  return request;
}

// The options the window system (Qt) takes from the command line for itself, with one
// or two leading dashes; --help-all lists them. A name ending in "=" takes its value
// joined to it.
struct WindowSystemOption {
  const char* name;
  const char* value;  // null for a flag
  const char* meaning;
};
// One table serves both the stripping and the help text. "style" and "stylesheet" have two rows
// each because the bare name uses up the next argument, while the "=" form carries its value in
// itself and so counts as a flag.
constexpr WindowSystemOption kWindowSystemOptions[] = {
    {"platform", "name", "window-system plugin: xcb, wayland, offscreen, ..."},
    {"platformpluginpath", "path", "folder to look for window-system plugins in"},
    {"platformtheme", "name", "platform theme"},
    {"plugin", "name", "extra input plugin to load"},
    {"qwindowgeometry", "geometry", "geometry of the first window, as WIDTHxHEIGHT+X+Y"},
    {"geometry", "geometry", "the same (X11)"},
    {"qwindowtitle", "title", "title of the first window"},
    {"title", "title", "the same (X11)"},
    {"qwindowicon", "file", "icon of the windows"},
    {"icon", "file", "the same (X11)"},
    {"session", "id", "session to restore"},
    {"display", "name", "X display to use"},
    {"name", "name", "application name for X resources"},
    {"style", "name", "widget style, for example Fusion"},
    {"style=", nullptr, "the same, as -style=name"},
    {"stylesheet", "file", "style sheet to apply"},
    {"stylesheet=", nullptr, "the same, as -stylesheet=file"},
    {"reverse", nullptr, "lay the windows out right to left"},
    {"widgetcount", nullptr, "print at exit how many widgets were left"},
    {"sync", nullptr, "X11 synchronous mode, for debugging"},
    {"nograb", nullptr, "never grab the mouse or the keyboard"},
    {"dograb", nullptr, "grab even under a debugger"},
    {"testability", nullptr, "load the testability plugin"},
    {"qmljsdebugger=", nullptr, "QML debugger settings, as -qmljsdebugger=port:N"},
};

// Expects the name without its dashes. A true takesValue means the argument after this one belongs
// to the option too; it is cleared first so that it is defined when nothing matches.
bool IsWindowSystemOption(const QString& name, bool* takesValue) {
  *takesValue = false;
  for (const WindowSystemOption& option : kWindowSystemOptions) {
    const QString known = QString::fromLatin1(option.name);
    // A row ending in "=" is compared as a prefix, the others in full: "style=Fusion" matches the
    // row "style=", "style" matches its own row, and "styles" matches neither.
    if (known.endsWith(QLatin1Char('=')) ? name.startsWith(known) : name == known) {
      *takesValue = option.value != nullptr;
      return true;
    }
  }
  return false;
}

// What --help-all adds to --help.
QString WindowSystemOptionsHelp() {
  QString text = QStringLiteral("\nQt's options (taken by the window system, not by this program; one or two dashes):\n");
  for (const WindowSystemOption& option : kWindowSystemOptions) {
    QString name = QLatin1Char('-') + QString::fromLatin1(option.name);
    // Shows that something must follow the sign: the row "style=" is printed as "-style=...".
    if (name.endsWith(QLatin1Char('='))) name += QStringLiteral("...");
    if (option.value) name += QStringLiteral(" <%1>").arg(QString::fromLatin1(option.value));
    // The negative width pads on the right, so the meanings line up. The longest entry,
    // "-qwindowgeometry <geometry>", has 27 characters and still fits the 28.
    text += QStringLiteral("  %1 %2\n").arg(name, -28).arg(QString::fromLatin1(option.meaning));
  }
  return text;
}

// QCommandLineParser reports options it was not told about as errors, so Qt's own have to go
// before parsing: "tool -style Fusion --simulate" becomes "tool --simulate". ownNames holds the
// chosen subcommand's option names, which win over a Qt option of the same name.
QStringList WithoutWindowSystemOptions(const QStringList& arguments, const QStringList& ownNames) {
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The program's name at index 0 is kept whatever it looks like, and a lone "-" is an ordinary
    // argument.
    if (i > 0 && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
      const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
      bool takesValue = false;
      if (!ownNames.contains(name) && IsWindowSystemOption(name, &takesValue)) {
        // Steps over the value as well, or it would be left behind as a stray argument. If the
        // option came last there is no value to skip and the loop simply ends.
        if (takesValue) ++i;
        continue;
      }
    }
    kept << argument;
  }
  return kept;
}

QString helpText(QCommandLineParser& parser, const QString& programName, std::span<const SubcommandEntry> subcommands,
                 const SubcommandEntry* chosen) {
  QString text = parser.helpText();
  // Without an application object the parser does not know the program's name.
  static const QRegularExpression usageName(QStringLiteral("^Usage: \\S+"));
  // The pattern is tied to the start of the text and takes one word, so just the name after
  // "Usage: " changes.
  text.replace(usageName, QStringLiteral("Usage: ") + programName);
  if (chosen) {
    // For a subcommand, "Usage: tool [options]" turns into the tool's name followed by the
    // subcommand's name and syntax. The early return leaves out the list of the other subcommands.
    text.replace(QStringLiteral("[options]"), chosen->name + QLatin1Char(' ') + chosen->syntax);
    return text + QLatin1Char('\n') + chosen->summary + QLatin1Char('\n');
  }
  if (!subcommands.empty()) {
    text += QStringLiteral("\nSubcommands (no windows; \"%1 NAME --help\" lists a subcommand's options):\n")
                .arg(programName);
    for (const SubcommandEntry& s : subcommands)
      text += QStringLiteral("  %1 %2\n      %3\n").arg(s.name, s.syntax, s.summary);
  }
  return text;
}

// A value option given twice would silently lose one of the values.
QString repeatedOption(const QCommandLineParser& parser, const QStringList& repeatable) {
  // Returns the first offender's name, or an empty string. optionNames() gives the names as they
  // were typed, and values() gathers what an option received over the whole line.
  for (const QString& name : parser.optionNames()) {
    // Flags have no values, so giving --simulate twice passes, while two --chip options give two
    // values and are refused.
    if (!repeatable.contains(name) && parser.values(name).size() > 1) return name;
  }
  return {};
}

// What a value option needs, for the message that refuses a missing one.
QString wantedValue(const QString& name) {
  // The last three names come from the subcommands, so they have no constant here. A new output
  // file option belongs in this test and in outputOptions().
  if (name == kUsbTrace || name == QLatin1String("out") || name == QLatin1String("log") || name == QLatin1String("csv"))
    return QStringLiteral("a file name");
  if (name == kBoard) return QStringLiteral("a port path or a serial number");
  return QStringLiteral("a value");
}

// An option's value that is empty, or another option's name taken as the value
// ("--out --append" would write a file named "--append"). A lone "-" and negative
// numbers are values.
QString missingValue(const QCommandLineParser& parser) {
  // Returns the finished message, or an empty string when each value looks like one. Every value
  // of a repeatable option is looked at, not just the last.
  for (const QString& name : parser.optionNames()) {
    for (const QString& value : parser.values(name)) {
      // Reached by "--out=" as well as by an empty quoted argument.
      if (value.isEmpty()) return QStringLiteral("--%1 needs %2.").arg(name, wantedValue(name));
      // The character after the dash decides: "-5" passes as a number, "--append" and "-.5" are
      // refused.
      if (value.size() > 1 && value.startsWith(QLatin1Char('-')) && !value.at(1).isDigit())
        return QStringLiteral("--%1 needs %2, not the option \"%3\".").arg(name, wantedValue(name), value);
    }
  }
  return {};
}

// --list-boards and --udev-rule print and exit: an option they do not use would be
// silently ignored.
QString unusedOption(const QCommandLineParser& parser, const QString& action, const QStringList& used) {
  // `used` is a list of what is allowed, flags included, so an option added later is refused with
  // these actions until it is named there.
  for (const QString& name : parser.optionNames()) {
    if (name != action && !used.contains(name))
      return QStringLiteral("--%1 is not used by --%2.").arg(name, action);
  }
  return {};
}

// The outputs a run may write: the trace and the subcommands' files.
const QStringList& outputOptions() {
  // Built on the first call and kept, so the returned reference stays valid. The order decides
  // which of two clashing options sharedOutput names first in its message: the later one in this
  // list.
  static const QStringList names{kUsbTrace, QStringLiteral("out"), QStringLiteral("log"), QStringLiteral("csv")};
  return names;
}

// What tells two outputs apart: the file itself (device and inode) when it exists,
// else its absolute path in the real folder. Devices such as /dev/null take any
// number of writers.
QString fileIdentity(const QString& path) {
  // Returns an empty string for an output that needs no comparing. The "inode" and "path" prefixes
  // keep the two kinds of identity from ever being equal by chance.
  struct stat st {};
  const QByteArray name = EncodeFileName(path);
  // stat() follows symbolic links, and hard links share an inode, so different names of one
  // existing file get the same identity.
  if (::stat(name.constData(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) return {};
    return QStringLiteral("inode %1:%2").arg(st.st_dev).arg(st.st_ino);
  }
  // A relative name is joined to the current folder and tidied as text: in /work, "logs/../a.csv"
  // becomes "/work/a.csv".
  const QString absolute = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path);
  const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
  char real[PATH_MAX];
  // The file itself does not exist at this point, so just its folder can be resolved. For a file
  // directly under the root the slash is at 0, and cutting there would leave an empty folder name,
  // hence "/".
  const QByteArray folder = EncodeFileName(slash > 0 ? absolute.left(slash) : QStringLiteral("/"));
  // Without an existing folder there are no links to resolve, and the tidied path has to do.
  if (::realpath(folder.constData(), real) == nullptr) return QStringLiteral("path ") + absolute;
  return QStringLiteral("path ") + DecodeFileName(QByteArray(real)) + QLatin1Char('/') + absolute.mid(slash + 1);
}

// Two outputs naming one file would write over each other's lines.
QString sharedOutput(const QCommandLineParser& parser) {
  // Two lists kept in step: identities[i] belongs to the option named[i].
  QStringList named, identities;
  const QStringList given = parser.optionNames();
  for (const QString& name : outputOptions()) {
    // --out, --log and --csv are known to the parser just when a subcommand has added them; asking
    // for the value of an undeclared option would make Qt print a warning.
    if (!given.contains(name)) continue;
    const QString identity = fileIdentity(parser.value(name));
    if (identity.isEmpty()) continue;
    if (const qsizetype at = identities.indexOf(identity); at >= 0)
      return QStringLiteral("--%1 names the same file as --%2: \"%3\"; each output needs a file of its own.")
          .arg(name, named.at(at), parser.value(name));
    named << name;
    identities << identity;
  }
  return {};
}

// Returns true and leaves `out` as it was when the option is absent, so the default stands. It is
// written to only after the value has passed.
bool readLatency(const QCommandLineParser& parser, int& out, QString* error) {
  if (!parser.isSet(kSimLatency)) return true;
  const QString text = parser.value(kSimLatency);
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  // toInt() clears ok for text such as "5ms" and for numbers too large for an int, so those end
  // here together with values out of range.
  if (!ok || value < 0 || value > kMaxSimLatencyMs) {
    *error = QStringLiteral("Invalid value for --%1: \"%2\" (expected milliseconds from 0 to %3)")
                 .arg(kSimLatency, text)
                 .arg(kMaxSimLatencyMs);
    return false;
  }
  out = value;
  return true;
}

// --sim-fault LIST: no-answer, time-out, short=N (0 to 64 bytes), unplug=N (after N
// transfers), replug=MS (that board back MS ms after it was pulled out), separated by commas.
bool readFaults(const QCommandLineParser& parser, SimFaultOptions& out, QString* error) {
  if (!parser.isSet(kSimFault)) return true;
  const QString text = parser.value(kSimFault);
  // Gives the number after the first "=", or -1 for one that is malformed, negative or above the
  // limit. As 0 is a valid value, callers test for >= 0.
  const auto number = [](const QString& item, int limit) {
    bool ok = false;
    const int value = item.section(QLatin1Char('='), 1).toInt(&ok);
    return ok && value >= 0 && value <= limit ? value : -1;
  };
  // Kinds are compared without their values, so "short=4,short=8" is refused too rather than
  // letting the last one win.
  QStringList seen;
  for (const QString& raw : text.split(QLatin1Char(','))) {
    const QString item = raw.trimmed();
    const QString kind = item.section(QLatin1Char('='), 0, 0);
    if (!kind.isEmpty() && seen.contains(kind)) {
      *error = QStringLiteral("Invalid value for --%1: \"%2\" (%3 is given twice)").arg(kSimFault, text, kind);
      return false;
    }
    seen << kind;
    // The kinds without a value must match in full: "time-out=3" matches no branch and is refused,
    // as is the empty item in "no-answer,,time-out".
    if (item == QLatin1String("no-answer")) {
      out.chipSilent = true;
    } else if (item == QLatin1String("time-out")) {
      out.repliesWithheld = true;
    } else if (item.startsWith(QLatin1String("short=")) && number(item, 64) >= 0) {
      out.shortReplyBytes = number(item, 64);
    } else if (item.startsWith(QLatin1String("unplug=")) && number(item, 1000000) >= 0) {
      out.unplugAfterTransfers = number(item, 1000000);
    } else if (item.startsWith(QLatin1String("replug=")) && number(item, 86400000) >= 0) {
      out.replugAfterMs = number(item, 86400000);
    } else {
      *error = QStringLiteral("Invalid value for --%1: \"%2\" (no-answer, time-out, short=BYTES, unplug=TRANSFERS, "
                              "replug=MS, separated by commas)")
                   .arg(kSimFault, item);
      return false;
    }
  }
  // Checked after the loop because the items may come in either order. A value below zero counts
  // as not given.
  if (out.replugAfterMs >= 0 && out.unplugAfterTransfers < 0) {
    *error = QStringLiteral("Invalid value for --%1: \"%2\" (replug=MS brings back the board unplug=TRANSFERS "
                            "pulled out: give both)")
                 .arg(kSimFault, text);
    return false;
  }
  return true;
}

// Follows the same contract as readLatency, but 0 is refused: a simulation has at least one board.
// Starting without a board plugged in is a separate option.
bool readSimBoards(const QCommandLineParser& parser, int& out, QString* error) {
  if (!parser.isSet(kSimBoards)) return true;
  const QString text = parser.value(kSimBoards);
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < 1 || value > kMaxSimBoards) {
    *error = QStringLiteral("Invalid value for --%1: \"%2\" (expected 1 to %3 boards)")
                 .arg(kSimBoards, text)
                 .arg(kMaxSimBoards);
    return false;
  }
  out = value;
  return true;
}

}  // namespace

// Ignores case and surrounding spaces. Indexes start at 1, which leaves 0 free to mean that no
// chip has this name.
int ChipIndexFromName(const QString& name) {
  for (int i = 1; !ChipTypeForIndex(i).isEmpty(); ++i) {
    if (ChipTypeForIndex(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
  }
  return 0;
}

QString UdevRuleText(std::uint16_t vendorId) {
  // udev compares the vendor ID as text against four lower-case digits, so the padding matters:
  // 0xAB1 has to appear in the rule as "0ab1". The heading shows the same digits in upper case.
  const QString digits = QStringLiteral("%1").arg(vendorId, 4, 16, QLatin1Char('0'));
  QString text = QStringLiteral("# Corvane ALS Demonstration: lets the logged-in user open the evaluation board\n"
                                "# (vendor ID 0x%1, product ID 0x2005).\n")
                     .arg(digits.toUpper());
  // The rule lines of the packaged template; its comment speaks of the build setting.
  for (const QString& line : QString::fromUtf8(kUdevRuleTemplate).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Works on a copy, since the line is const here, and puts back the newline that split() took
    // away.
    text += QString(line).replace(QStringLiteral("@CORVANE_UDEV_VENDOR@"), digits) + QLatin1Char('\n');
  }
  return text;
}

std::optional<std::uint16_t> ParseVendorId(const QString& text) {
  // The prefix is required, so "1234" cannot be taken for decimal or hexadecimal by mistake. Four
  // digits at most keep the value within 16 bits, which makes the cast below lossless: "0x1F"
  // gives 31.
  static const QRegularExpression form(QStringLiteral("^0x[0-9A-Fa-f]{1,4}$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  return static_cast<std::uint16_t>(text.mid(2).toUInt(nullptr, 16));
}

// Expects a parser without these options, since they are all declared here. The parser keeps the
// parsed values after the return. Subcommand options must be added before the stripping and the
// parsing, and the checks further down rely on the ones before them.
LaunchRequest ParseLaunchOptions(QCommandLineParser& parser, const QStringList& arguments,
                                 std::span<const SubcommandEntry> subcommands) {
  // Just the last part of the path is shown: "/usr/bin/tool" gives "tool".
  const QString programName = arguments.isEmpty() ? QCoreApplication::applicationName()
                                                  : arguments.first().section(QLatin1Char('/'), -1);
  parser.setApplicationDescription(QStringLiteral("Bench tool for the LXQ6540/6542/6547/6549 light and proximity "
                                                  "sensors on their USB evaluation board."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({kSimulate, QStringLiteral("Run on the simulated evaluation board instead of a real one.")});
  parser.addOption({kSimWindow, QStringLiteral("Open the simulated board's window at start (implies --simulate).")});
  parser.addOption({kChip,
                    QStringLiteral("Choose this chip type as soon as a board is attached (%1).").arg(chipNames()),
                    QStringLiteral("type")});
  parser.addOption({kUsbTrace, QStringLiteral("Write a line per USB library call to this file."),
                    QStringLiteral("file")});
  parser.addOption({kVendorId,
                    QStringLiteral("USB vendor ID of the board (default 0x%1).")
                        .arg(QString::number(CORVANE_DEFAULT_VENDOR_ID, 16).toUpper()),
                    QStringLiteral("0xNNNN")});
  parser.addOption({kListBoards, QStringLiteral("List every attached board: its port path, bus and address, serial "
                                                "number and whether another program holds it, then exit.")});
  parser.addOption({kBoard,
                    QStringLiteral("Use only this board: its port path as --list-boards shows it (1-4.2) or its serial "
                                   "number. Without it, the first board no other program holds is taken."),
                    QStringLiteral("path")});
  parser.addOption({kUdevRule, QStringLiteral("Print the udev rule that lets a user who is not root open the board "
                                              "(for the vendor ID of --vendor-id), then exit.")});
  sim::AddSceneOptions(parser);
  parser.addOption({kSimLatency,
                    QStringLiteral("Simulated board: every transfer takes this long, 0 to %1 (default 0); longer "
                                   "than the transfer's time-out, it times out.")
                        .arg(kMaxSimLatencyMs),
                    QStringLiteral("ms")});
  parser.addOption({kSimFault,
                    QStringLiteral("Simulated board faults, separated by commas: no-answer (status 0 in every "
                                   "reply), time-out (every reply withheld), short=BYTES (replies cut to that "
                                   "length), unplug=TRANSFERS (pulled out after that many transfers), replug=MS (the board "
                                   "unplug pulled out back that many milliseconds later)."),
                    QStringLiteral("list")});
  parser.addOption({kSimVirtualTime,
                    QStringLiteral("Simulated board, subcommands only: run on a virtual clock that passes every wait "
                                   "(pacing, latency, time-outs) at once; times shown and written are virtual.")});
  parser.addOption({kSimBoards,
                    QStringLiteral("Simulated board: this many boards, sim-1 to sim-N, each with its own scene (1 to "
                                   "%1, default 1).")
                        .arg(kMaxSimBoards),
                    QStringLiteral("n")});
  parser.addOption({kSimUnplugged, QStringLiteral("Simulated board: start with the board not plugged in.")});

  // A subcommand is named right after the program; its options join the program's.
  const SubcommandEntry* chosen = nullptr;
  QStringList ownNames;
  if (arguments.size() > 1) {
    for (const SubcommandEntry& s : subcommands) {
      // Looks at the second argument and nowhere else: in "tool --simulate NAME" the name is a
      // stray argument and is refused below.
      if (s.name == arguments[1]) chosen = &s;
    }
  }
  QStringList repeatable;
  QStringList programArguments = arguments;
  if (chosen) {
    // Taken out of the copy so that the name is not counted among the subcommand's own arguments.
    programArguments.removeAt(1);
    for (const QCommandLineOption& option : chosen->options) {
      parser.addOption(option);
      // Takes every spelling of the option, because the stripping compares names as typed.
      ownNames << option.names();
    }
    repeatable = chosen->repeatable;
  }
  programArguments = WithoutWindowSystemOptions(programArguments, ownNames);

  // parse() only reports, unlike process(), which would print and exit by itself; help and version
  // are therefore answered below.
  if (!parser.parse(programArguments)) return failure(parser.errorText());

  LaunchRequest request;
  // Answered before the checks, so help can be had with a subcommand whose arguments are still
  // missing. An unknown option has already been refused by the parser.
  if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
    request.outcome = LaunchRequest::Outcome::ShowHelp;
    request.text = helpText(parser, programName, subcommands, chosen);
    if (parser.isSet(QStringLiteral("help-all"))) request.text += WindowSystemOptionsHelp();
    return request;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    request.outcome = LaunchRequest::Outcome::ShowVersion;
    request.text = programName + QLatin1Char(' ') + QStringLiteral(CORVANE_VERSION) + QLatin1Char('\n');
    return request;
  }

  // Said before a stray argument, which is often the value such an option left behind.
  if (const QString missing = missingValue(parser); !missing.isEmpty()) return failure(missing);
  const QStringList positional = parser.positionalArguments();
  if (chosen) {
    if (positional.size() < chosen->minArguments)
      return failure(QStringLiteral("\"%1\" needs: %2").arg(chosen->name, chosen->syntax));
    // Positions count from 0, so at(maxArguments) is the first argument too many: with a maximum
    // of 2 and three given, it is the third.
    if (positional.size() > chosen->maxArguments)
      return failure(QStringLiteral("Unexpected argument \"%1\" for \"%2\".")
                         .arg(positional.at(chosen->maxArguments), chosen->name));
    request.subcommand = chosen->name;
    request.arguments = positional;
  } else if (!positional.isEmpty()) {
    return failure(QStringLiteral("Unexpected argument \"%1\".").arg(positional.first()));
  }

  // Has to come before the values are read one by one, because value() returns the last of several
  // and would hide the others.
  const QString repeated = repeatedOption(parser, repeatable);
  if (!repeated.isEmpty()) return failure(QStringLiteral("--%1 is given more than once.").arg(repeated));
  if (parser.isSet(kListBoards)) {
    if (chosen)
      return failure(QStringLiteral("--%1 is not used by \"%2\": it lists the boards and exits.").arg(kListBoards, chosen->name));
    // The simulator options are let through since the list can be made of simulated boards;
    // --vendor-id decides which boards count.
    if (const QString unused = unusedOption(parser, kListBoards, {kSimulate, kSimBoards, kVendorId}); !unused.isEmpty())
      return failure(unused);
  }
  if (parser.isSet(kUdevRule))
    if (const QString unused = unusedOption(parser, kUdevRule, {kVendorId}); !unused.isEmpty()) return failure(unused);
  if (const QString shared = sharedOutput(parser); !shared.isEmpty()) return failure(shared);

  // A reference into the request, so what is set from here on is part of what is returned.
  LaunchOptions& options = request.options;
  if (parser.isSet(kVendorId)) {
    const QString text = parser.value(kVendorId);
    const auto vendorId = ParseVendorId(text);
    if (!vendorId)
      return failure(QStringLiteral("Invalid vendor ID \"%1\"; expected 0x and 1 to 4 hexadecimal digits.").arg(text));
    options.vendorId = *vendorId;
  }
  // Comes after the vendor ID, which the rule text contains. With the other options already
  // refused, nothing is left to read.
  if (parser.isSet(kUdevRule)) {
    request.outcome = LaunchRequest::Outcome::ShowUdevRule;
    request.text = UdevRuleText(options.vendorId);
    return request;
  }
  options.simWindow = parser.isSet(kSimWindow);
  // Must be settled before the test below, so that --sim-window alone lets the other simulator
  // options in.
  options.simulate = parser.isSet(kSimulate) || options.simWindow;
  if (!options.simulate) {
    for (const QString& name : parser.optionNames()) {
      // "simulate" itself lacks the dash after "sim" and is not caught.
      if (name.startsWith(QStringLiteral("sim-")))
        return failure(QStringLiteral("--%1 sets the simulated board: give --simulate or --sim-window too.").arg(name));
    }
  }
  if (parser.isSet(kChip)) {
    const QString name = parser.value(kChip);
    options.chipIndex = ChipIndexFromName(name);
    if (options.chipIndex == 0)
      return failure(QStringLiteral("Unknown chip type \"%1\"; choose one of %2.").arg(name, chipNames()));
  }
  if (parser.isSet(kUsbTrace)) {
    options.usbTraceFile = parser.value(kUsbTrace);
    if (options.usbTraceFile.isEmpty()) return failure(QStringLiteral("--usb-trace needs a file name."));
  }
  options.simUnplugged = parser.isSet(kSimUnplugged);
  options.simVirtualTime = parser.isSet(kSimVirtualTime);
  // Depends on whether a subcommand was named, not on --simulate, which has been checked by now.
  if (options.simVirtualTime && !chosen)
    return failure(QStringLiteral("--%1 is for the subcommands: the windows run on the real clock.").arg(kSimVirtualTime));
  if (parser.isSet(kBoard)) {
    options.board = parser.value(kBoard).trimmed();
    if (options.board.isEmpty()) return failure(QStringLiteral("--board needs a port path or a serial number."));
  }
  QString error;
  // These readers write straight into the options. A half-filled result does no harm, because
  // failure() returns a new request. Their order decides which of several bad values is reported.
  if (!readLatency(parser, options.simLatencyMs, &error)) return failure(error);
  if (!readFaults(parser, options.simFaults, &error)) return failure(error);
  if (!readSimBoards(parser, options.simBoards, &error)) return failure(error);
  if (!sim::SceneFromOptions(parser, options.scene, &error)) return failure(error);
  // Set last, unlike the udev rule's early return, because the listing still needs the simulator's
  // settings and the number of boards read above.
  if (parser.isSet(kListBoards)) request.outcome = LaunchRequest::Outcome::ListBoards;
  return request;
}

}  // namespace corvane
