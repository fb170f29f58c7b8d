// The command line, and the chip choice it asks for once a board is attached.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "shell/ChipAutoChoice.h"
#include "shell/CommandLine.h"
#include "shell/PanelHost.h"
#include "shell/frmStartup.h"
#include "support/SimFixture.h"
#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

// Puts the program name in front, because QCommandLineParser takes the first entry of its list for
// the program and would otherwise skip a real argument. The parser dies on return, so only the
// LaunchRequest survives. A test that needs the values of a subcommand's own options has to keep
// its own parser and call ParseLaunchOptions itself.
LaunchRequest parse(const QStringList& args, std::span<const SubcommandEntry> subcommands = {}) {
  QCommandLineParser parser;
  return ParseLaunchOptions(parser, QStringList{QStringLiteral("corvane-als")} + args, subcommands);
}

TEST(CommandLine, ChipNamesVendorIdsAndDefaults) {
  const LaunchRequest plain = parse({});
  ASSERT_EQ(plain.outcome, LaunchRequest::Outcome::Run);
  EXPECT_FALSE(plain.options.simulate);
  // Index 0 stands for no chip chosen; the chip names below start at 1.
  EXPECT_EQ(plain.options.chipIndex, 0);
  EXPECT_EQ(plain.options.vendorId, CORVANE_DEFAULT_VENDOR_ID);
  EXPECT_TRUE(plain.options.usbTraceFile.isEmpty());
  EXPECT_TRUE(plain.subcommand.isEmpty());
  // One board, the first free one: as before the board options came.
  EXPECT_TRUE(plain.options.board.isEmpty());
  EXPECT_EQ(plain.options.simBoards, 1);

  // Quantity and choice are separate options: three simulated boards exist and "sim-2" names the
  // one to use.
  const LaunchRequest boards = parse({"--simulate", "--sim-boards", "3", "--board", "sim-2"});
  ASSERT_EQ(boards.outcome, LaunchRequest::Outcome::Run) << boards.text.toStdString();
  EXPECT_EQ(boards.options.simBoards, 3);
  EXPECT_EQ(boards.options.board, QStringLiteral("sim-2"));
  // Listing is an outcome of its own rather than a flag on a run, yet the options beside it are
  // still filled in, here the vendor ID.
  const LaunchRequest listing = parse({"--list-boards", "--vendor-id", "0x1234"});
  ASSERT_EQ(listing.outcome, LaunchRequest::Outcome::ListBoards) << listing.text.toStdString();
  EXPECT_EQ(listing.options.vendorId, 0x1234);

  const LaunchRequest full =
      parse({"--simulate", "--chip", "LXQ6547", "--usb-trace", "/tmp/t.txt", "--vendor-id", "0x1a2B"});
  ASSERT_EQ(full.outcome, LaunchRequest::Outcome::Run) << full.text.toStdString();
  EXPECT_TRUE(full.options.simulate);
  // --simulate alone opens no simulator window; the reverse does hold, as --sim-window below turns
  // simulate on.
  EXPECT_FALSE(full.options.simWindow);
  EXPECT_EQ(full.options.chipIndex, 3);
  EXPECT_EQ(full.options.usbTraceFile, QStringLiteral("/tmp/t.txt"));
  EXPECT_EQ(full.options.vendorId, 0x1A2B);

  const LaunchRequest scene = parse({"--simulate", "--sim-lux", "55", "--sim-latency", "1500"});
  ASSERT_EQ(scene.outcome, LaunchRequest::Outcome::Run) << scene.text.toStdString();
  EXPECT_DOUBLE_EQ(scene.options.scene.lux, 55.0);
  EXPECT_EQ(scene.options.simLatencyMs, 1500);

  // The simulated board's window brings the simulated board with it.
  const LaunchRequest window = parse({"--sim-window", "--sim-ir", "0.5"});
  ASSERT_EQ(window.outcome, LaunchRequest::Outcome::Run) << window.text.toStdString();
  EXPECT_TRUE(window.options.simulate);
  EXPECT_TRUE(window.options.simWindow);
  EXPECT_DOUBLE_EQ(window.options.scene.infrared, 0.5);

  const struct {
    const char* name;
    int index;
  } chips[] = {{"LXQ6540", 1}, {"LXQ6542", 2}, {"LXQ6547", 3}, {"lxq6549", 4}, {"LXQ6541", 0}, {"", 0}, {"6540", 0}};
  // Case is ignored, so "lxq6549" gives 4, but the whole name is needed, so "6540" gives 0. An
  // unknown name gives the same 0 as no name at all, so a caller must tell the two apart itself;
  // the command line does so by refusing "LXQ1234".
  for (const auto& c : chips) EXPECT_EQ(ChipIndexFromName(QString::fromLatin1(c.name)), c.index) << c.name;

  // The form is strict: a small "0x", then hex digits in either case, at most 0xFFFF and with no
  // sign or space anywhere. Leading zeros are optional, so "0x1" is 1. "0x0000" is a valid 0,
  // which is why the parser returns an optional rather than using 0 for a refusal.
  const struct {
    const char* text;
    int value;  // -1: refused
  } ids[] = {{"0xC0A1", 0xC0A1}, {"0xc0a1", 0xC0A1}, {"0x1", 1},   {"0xFFFF", 0xFFFF}, {"0x0000", 0},
             {"c0a1", -1},       {"0X0001", -1},     {"0x10000", -1}, {"0x", -1},      {"", -1},
             {"0xG1", -1},       {"-1", -1},         {"0x+12", -1},   {" 0x12", -1},   {"0x12 ", -1},
             {"0x-1", -1},       {"00x12", -1}};
  for (const auto& id : ids) {
    const auto parsed = ParseVendorId(QString::fromLatin1(id.text));
    // -1 lies outside 0..0xFFFF, so a refused text cannot be mistaken for a parsed ID.
    EXPECT_EQ(parsed ? static_cast<int>(*parsed) : -1, id.value) << id.text;
  }
}

// Each row must end in Error with a message holding the given fragment, mostly the offending
// option or value so that the user can find it. The rows cover unknown or stray words, repeated
// options, empty values, simulator options without --simulate, values just past a limit (latency
// 60001, short=65, 17 boards), and options that a listing or rule printout would ignore.
TEST(CommandLine, RefusesWhatItCannotRun) {
  const struct {
    QStringList args;
    const char* says;  // part of the message
  } refused[] = {
      {{"--chip", "LXQ1234"}, "LXQ1234"},
      {{"--vendor-id", "12345"}, "12345"},
      {{"--vendor-id", "C0A1"}, "C0A1"},
      {{"--frobnicate"}, "frobnicate"},
      {{"--chip"}, "chip"},
      {{"stray"}, "stray"},
      {{"--chip", "LXQ6540", "--chip", "LXQ6542"}, "--chip"},
      {{"--usb-trace", "a", "--usb-trace=b"}, "--usb-trace"},
      {{"--simulate", "--sim-lux", "1", "--sim-lux", "2"}, "--sim-lux"},
      {{"--usb-trace", ""}, "--usb-trace"},
      {{"--usb-trace="}, "--usb-trace"},
      {{"--sim-lux", "5"}, "--simulate"},
      {{"--sim-vary"}, "--sim-vary"},
      {{"--sim-latency", "100"}, "--sim-latency"},
      {{"--simulate", "--sim-lux", "bright"}, "bright"},
      {{"--simulate", "--sim-latency", "-1"}, "-1"},
      {{"--simulate", "--sim-latency", "fast"}, "fast"},
      {{"--simulate", "--sim-latency", "60001"}, "60001"},
      {{"--sim-fault", "no-answer"}, "--simulate"},
      {{"--simulate", "--sim-fault", "loud"}, "loud"},
      {{"--simulate", "--sim-fault", "no-answer,,time-out"}, "\"\""},
      {{"--simulate", "--sim-fault", "short=65"}, "short=65"},
      {{"--simulate", "--sim-fault", "short=-1"}, "short=-1"},
      {{"--simulate", "--sim-fault", "unplug"}, "unplug"},
      {{"--simulate", "--sim-virtual-time"}, "subcommands"},
      {{"--sim-boards", "2"}, "--simulate"},
      {{"--simulate", "--sim-boards", "0"}, "\"0\""},
      {{"--simulate", "--sim-boards", "17"}, "17"},
      {{"--simulate", "--sim-boards", "three"}, "three"},
      {{"--board", ""}, "--board needs"},
      {{"--board", " "}, "--board needs"},
      {{"--board", "1-2", "--board", "1-3"}, "--board"},
      {{"--chip", ""}, "--chip needs a value."},
      {{"--usb-trace", "--simulate"}, "--usb-trace needs a file name, not the option \"--simulate\"."},
      {{"--simulate", "--list-boards", "--board", "sim-2"}, "--board is not used by --list-boards."},
      {{"--simulate", "--list-boards", "--sim-lux", "5"}, "--sim-lux is not used by --list-boards."},
      {{"--udev-rule", "--chip", "LXQ6540"}, "--chip is not used by --udev-rule."},
      {{"--simulate", "--sim-fault", "short=1,short=2"}, "short is given twice"},
      {{"--simulate", "--sim-fault", "no-answer, no-answer"}, "no-answer is given twice"},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The arguments
  // are printed because the rows have no names.
  for (const auto& r : refused) {
    const LaunchRequest request = parse(r.args);
    EXPECT_EQ(request.outcome, LaunchRequest::Outcome::Error) << r.args.join(' ').toStdString();
    EXPECT_TRUE(request.text.contains(QString::fromUtf8(r.says))) << request.text.toStdString();
  }
}

// The Qt options come in several spellings: one or two dashes, with the value attached by "=" or
// as the next word. If "offscreen" or "10x10" were not taken as its option's value, it would be
// left over as a stray argument and refused; the chip index shows that parsing goes on correctly
// in between.
TEST(CommandLine, LeavesTheWindowSystemItsOwnOptions) {
  const LaunchRequest request =
      parse({"-platform", "offscreen", "--chip", "LXQ6542", "-style=fusion", "--reverse", "-geometry", "10x10"});
  ASSERT_EQ(request.outcome, LaunchRequest::Outcome::Run) << request.text.toStdString();
  EXPECT_EQ(request.options.chipIndex, 2);
}

// --help-all lists Qt's own options, and each one it lists is left to Qt.
TEST(CommandLine, HelpAllListsTheWindowSystemOptionsItLeavesToQt) {
  EXPECT_FALSE(parse({"--help"}).text.contains(QStringLiteral("Qt's options")));
  const LaunchRequest all = parse({"--help-all"});
  ASSERT_EQ(all.outcome, LaunchRequest::Outcome::ShowHelp);
  ASSERT_TRUE(all.text.contains(QStringLiteral("--usb-trace")));
  // The search starts at this heading so that the program's own options, listed elsewhere in the
  // text, are not tried as Qt options. The position is -1 when the heading is missing, hence the
  // check before it is used.
  const auto heading = all.text.indexOf(QStringLiteral("Qt's options"));
  ASSERT_GE(heading, 0) << all.text.toStdString();
  // Group 1 is the option name, group 2 a literal "..." for a value attached to the name, group 3
  // a value given as a separate word. The name is matched lazily and the closing space is
  // required, so the name stretches just far enough to leave the other two groups their part.
  // Multiline mode lets ^ match at each line instead of only at the start of the text.
  static const QRegularExpression line(QStringLiteral("^  -(\\S+?)(\\.\\.\\.)?( <\\S+>)? "), QRegularExpression::MultilineOption);
  QStringList listed;
  for (auto m = line.globalMatch(all.text.mid(heading)); m.hasNext();) {
    const auto match = m.next();
    QStringList args;
    if (!match.captured(2).isEmpty())
      args << QLatin1Char('-') + match.captured(1) + QStringLiteral("x");  // -style=x
    else
      args << QLatin1Char('-') + match.captured(1);
    if (!match.captured(3).isEmpty()) args << QStringLiteral("x");
    // A known option after each Qt option shows that exactly the right number of words was
    // skipped. Too few would leave "x" as a stray argument and give Error; too many would swallow
    // --chip and leave the index at 0 instead of 2.
    args << QStringLiteral("--chip") << QStringLiteral("LXQ6542");
    const LaunchRequest request = parse(args);
    EXPECT_EQ(request.outcome, LaunchRequest::Outcome::Run) << args.join(' ').toStdString() << ": " << request.text.toStdString();
    EXPECT_EQ(request.options.chipIndex, 2) << args.join(' ').toStdString();
    listed << match.captured(1);
  }
  // Without this check the test would pass with nothing tested if the help layout changed and the
  // pattern matched no line. "style" and "style=" are both expected because the option is listed
  // once for each way of giving its value.
  for (const char* name : {"platform", "style", "style=", "geometry", "reverse", "display"})
    EXPECT_TRUE(listed.contains(QString::fromLatin1(name))) << name;
}

// The answers come back as text in the request; parsing neither prints nor exits, so the caller
// decides what to do with them.
TEST(CommandLine, AnswersHelpAndVersionWithoutAnApplicationObject) {
  const LaunchRequest help = parse({"--help"});
  EXPECT_EQ(help.outcome, LaunchRequest::Outcome::ShowHelp);
  EXPECT_TRUE(help.text.contains(QStringLiteral("--usb-trace")));
  EXPECT_TRUE(help.text.contains(QStringLiteral("--sim-latency")));
  EXPECT_TRUE(help.text.contains(QStringLiteral("--sim-window")));
  EXPECT_TRUE(help.text.contains(QStringLiteral("Usage: corvane-als [options]")));
  const LaunchRequest version = parse({"--version"});
  EXPECT_EQ(version.outcome, LaunchRequest::Outcome::ShowVersion);
  // Compared whole, line end included. A new version number has to be changed here and in the
  // program runs further down.
  EXPECT_EQ(version.text, QStringLiteral("corvane-als 1.0.2\n"));
}

TEST(CommandLine, UdevRuleIsThePackagedRuleForTheGivenVendorId) {
  const LaunchRequest other = parse({"--udev-rule", "--vendor-id", "0x1a"});
  ASSERT_EQ(other.outcome, LaunchRequest::Outcome::ShowUdevRule) << other.text.toStdString();
  // udev compares attributes as text, and the kernel writes idVendor as four small hex digits. So
  // 0x1a has to become "001a"; "1a" or "001A" would match no device.
  EXPECT_TRUE(other.text.contains(QStringLiteral("ATTRS{idVendor}==\"001a\", ATTRS{idProduct}==\"2005\"")))
      << other.text.toStdString();
  EXPECT_TRUE(other.text.contains(QStringLiteral("0x001A")));
  EXPECT_FALSE(other.text.contains(QLatin1Char('@')));
  // A malformed ID is refused here as well, rather than printed into a rule.
  EXPECT_EQ(parse({"--udev-rule", "--vendor-id", "C0A1"}).outcome, LaunchRequest::Outcome::Error);

  // For the default vendor ID, the rule lines are those installed with the program.
  QFile installed(QStringLiteral(CORVANE_BUILT_UDEV_RULE));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
  // Keeps only the lines udev acts on. Blank lines and # remarks may differ between the printed
  // and the installed text, but the rules themselves must agree in content and order.
  const auto ruleLines = [](const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) lines << line;
    return lines;
  };
  const QStringList expected = ruleLines(QString::fromUtf8(installed.readAll()));
  // Two empty lists would compare equal, so an installed file without rules must fail here first.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(ruleLines(parse({"--udev-rule"}).text), expected);
}

TEST(CommandLine, SubcommandTakesItsOwnOptionsAndArguments) {
  // After the options comes the list of those that may be repeated, here only "set", and then the
  // bounds on the number of arguments, here exactly one.
  const SubcommandEntry entries[] = {
      {QStringLiteral("script"), QStringLiteral("FILE [--loops N] [--set R=V ...]"),
       QStringLiteral("Runs a script: corvane-als script test.txt --simulate"),
       {QCommandLineOption(QStringLiteral("loops"), QStringLiteral("passes"), QStringLiteral("n")),
        QCommandLineOption(QStringLiteral("set"), QStringLiteral("register"), QStringLiteral("r=v"))},
       {QStringLiteral("set")},
       1,
       1},
  };
  // Kept in the test because the subcommand's own options are read from the parser afterwards; the
  // request carries only the shared options, the subcommand and its arguments.
  QCommandLineParser parser;
  const LaunchRequest run = ParseLaunchOptions(
      parser, {"corvane-als", "script", "a.txt", "--simulate", "--loops", "3", "--set", "1=2", "--set", "3=4"}, entries);
  ASSERT_EQ(run.outcome, LaunchRequest::Outcome::Run) << run.text.toStdString();
  EXPECT_EQ(run.subcommand, QStringLiteral("script"));
  EXPECT_EQ(run.arguments, QStringList{QStringLiteral("a.txt")});
  EXPECT_TRUE(run.options.simulate);
  EXPECT_EQ(parser.value(QStringLiteral("loops")), QStringLiteral("3"));
  EXPECT_EQ(parser.values(QStringLiteral("set")).size(), 2);

  EXPECT_EQ(parse({"script"}, entries).outcome, LaunchRequest::Outcome::Error);                 // no FILE
  EXPECT_EQ(parse({"script", "a", "b"}, entries).outcome, LaunchRequest::Outcome::Error);       // two
  // The same repetition that is accepted for --set is refused for --loops, which is not in the
  // entry's list of repeatable options.
  EXPECT_EQ(parse({"script", "a", "--loops", "1", "--loops", "2"}, entries).outcome, LaunchRequest::Outcome::Error);
  EXPECT_EQ(parse({"--loops", "1"}, entries).outcome, LaunchRequest::Outcome::Error);  // not without its subcommand
  // Subcommand names must match in full; a shortened one is not completed.
  EXPECT_EQ(parse({"scrip", "a"}, entries).outcome, LaunchRequest::Outcome::Error);

  // The simulated board's faults and its virtual clock, for a run without windows.
  const LaunchRequest faulty =
      parse({"script", "a", "--simulate", "--sim-virtual-time", "--sim-fault", "no-answer, short=3,unplug=40,replug=250"}, entries);
  // The fault list is split at commas and the space after a comma is dropped, so " short=3" counts
  // as short=3.
  ASSERT_EQ(faulty.outcome, LaunchRequest::Outcome::Run) << faulty.text.toStdString();
  EXPECT_TRUE(faulty.options.simVirtualTime);
  EXPECT_TRUE(faulty.options.simFaults.chipSilent);
  // A silent chip and withheld replies are separate faults; asking for the first must not set the
  // second.
  EXPECT_FALSE(faulty.options.simFaults.repliesWithheld);
  EXPECT_EQ(faulty.options.simFaults.shortReplyBytes, 3);
  EXPECT_EQ(faulty.options.simFaults.unplugAfterTransfers, 40);
  EXPECT_EQ(faulty.options.simFaults.replugAfterMs, 250);
  EXPECT_FALSE(run.options.simVirtualTime);
  // -1 means the fault was not asked for. It cannot be confused with a given value, since short=-1
  // is refused on the command line.
  EXPECT_EQ(run.options.simFaults.shortReplyBytes, -1);
  EXPECT_EQ(run.options.simFaults.unplugAfterTransfers, -1);
  EXPECT_EQ(run.options.simFaults.replugAfterMs, -1);

  const LaunchRequest help = parse({"--help"}, entries);
  EXPECT_TRUE(help.text.contains(QStringLiteral("Runs a script: corvane-als script test.txt --simulate")));
  // Help wins over the argument check: "script" without a FILE is an Error, but "script --help"
  // shows the subcommand's own options and usage.
  const LaunchRequest ownHelp = parse({"script", "--help"}, entries);
  EXPECT_EQ(ownHelp.outcome, LaunchRequest::Outcome::ShowHelp);
  EXPECT_TRUE(ownHelp.text.contains(QStringLiteral("--loops")));
  EXPECT_TRUE(ownHelp.text.contains(QStringLiteral("corvane-als script FILE")));
}

// The program itself, with no display to talk to: what it says and its exit status.
TEST(CommandLine, TheProgramJudgesItsCommandLineWithoutADisplay) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  // Opening a FIFO for writing normally blocks until somebody opens it for reading. Nobody does
  // here, so a program that opened it plainly would hang until the time limit below.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QStringList args;
    int status;
    // An empty fragment is contained in any output, so "" leaves that stream unchecked.
    const char* out;  // part of standard output
    const char* err;  // part of standard error
  } runs[] = {
      {{"--help"}, 0, "--vendor-id", ""},
      {{"--version"}, 0, "corvane-als 1.0.2", ""},
      {{"--frobnicate"}, kUsageExitCode, "", "frobnicate"},
      {{"--chip", "LXQ6540", "--chip", "LXQ6542"}, kUsageExitCode, "", "--chip is given more than once"},
      {{"--sim-lux", "3"}, kUsageExitCode, "", "--simulate"},
      {{"--vendor-id", "C0A1"}, kUsageExitCode, "", "Invalid vendor ID"},
      {{"--simulate", "--usb-trace", ""}, kUsageExitCode, "", "--usb-trace needs a file name"},
      // A trace that cannot be written stops the program before any window, and a
      // FIFO nobody reads is refused rather than waited for.
      {{"--simulate", "--usb-trace", dir.filePath(QStringLiteral("no/such/trace.txt"))}, 1, "",
       "No such file or directory"},
      {{"--simulate", "--usb-trace", fifo}, 1, "", "Cannot write the USB trace"},
      {{"--simulate", "--sim-boards", "3", "--list-boards"}, 0,
       "sim-1  bus 000 address 001  serial SIM-1  free\nsim-2  bus 000 address 002  serial SIM-2  free\n"
       "sim-3  bus 000 address 003  serial SIM-3  free\n",
       ""},
      {{"--simulate", "--vendor-id", "0x1234", "--list-boards"}, 0, "sim-1", ""},
      {{"--help"}, 0, "--list-boards", ""},
  };
  QProcessEnvironment env = EnvironmentWithoutDisplay();
  for (const auto& r : runs) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CORVANE_APP_PATH), r.args);
    // Also false when the program could not be started. ASSERT is used because the output and exit
    // code mean nothing without a finished process; leaving the test destroys the QProcess, which
    // kills a program that still hangs.
    ASSERT_TRUE(program.waitForFinished(30000)) << r.args.join(' ').toStdString();
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // The exit code is only meaningful after a normal exit, so a crash is reported separately.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << r.args.join(' ').toStdString();
    EXPECT_EQ(program.exitCode(), r.status) << r.args.join(' ').toStdString() << "\n" << err.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8(r.out))) << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(r.err))) << err.toStdString();
  }
}

// Stands in for the panel and only counts the calls, so a test can tell one choice from a repeated
// one without opening a panel.
class CountingPanel : public PanelHost {
 public:
  void touchAddressBox(const QString&) override { ++touches; }
  void showPanel() override { ++shows; }
  int touches = 0;
  int shows = 0;
};

// The application's chain: the attach watch in front of the simulated board.
struct AutoChoiceRig {
  // The callback handed to the watch refers to choice, which is built last. That works because it
  // is looked up when an attach is reported, not when the callback is made, so no attach may come
  // through the watch before construction is done.
  AutoChoiceRig(bool plugged, int index)
      : rig(plugged),
        watched(rig.usb, [this] { choice.attachAccepted(); }),
        form(rig.program, &panel),
        choice(rig.program, form, index) {
    // Done once all members exist: from here on the program's USB calls go through the watch,
    // which is how an attach reaches the choice.
    rig.program.env.usb = &watched;
    // Closing the form in the destructor then has no program to end.
    form.setEndProgram([] {});
  }
  // The form is closed while everything it refers to is still alive, since members are destroyed
  // only after this body.
  ~AutoChoiceRig() { form.close(); }

  // The order of these members matters. They are built from top to bottom and each takes
  // references to earlier ones, so rig has to come first and choice last.
  SimRig rig;
  AttachWatchUsbLibrary watched;
  CountingPanel panel;
  frmStartup form;
  ChipAutoChoice choice;
};

TEST(ChipAutoChoice, ChoosesAtOnceWhenTheBoardIsThereAfterLoad) {
  AutoChoiceRig t(true, 4);
  t.form.Form_Load();
  t.rig.settle();
  // Not before the form has loaded: the attach during the load chose nothing.
  EXPECT_EQ(t.panel.touches, 0);
  // Arming with a board already attached chooses within the call itself, so the checks follow
  // without settling first.
  t.choice.arm();
  EXPECT_TRUE(t.choice.chosen());
  EXPECT_EQ(t.rig.program.shell.DeviceType, QStringLiteral("LXQ6549"));
  EXPECT_EQ(t.panel.shows, 1);
  // Events still waiting after the choice must not make it a second time.
  t.rig.settle();
  EXPECT_EQ(t.panel.shows, 1);
}

TEST(ChipAutoChoice, WithoutABoardChoosesOnTheFirstAttachOnly) {
  AutoChoiceRig t(false, 1);
  t.form.Form_Load();
  // Armed with no board present, the choice stays pending until an attach is accepted.
  t.choice.arm();
  t.rig.settle();
  EXPECT_FALSE(t.choice.chosen());
  EXPECT_EQ(t.panel.touches, 0);
  // Waiting for a board is no error, so the user is not shown a message.
  EXPECT_TRUE(t.rig.dialogs.messages.isEmpty());

  t.rig.usb.plug();
  t.rig.settle();
  EXPECT_TRUE(t.choice.chosen());
  EXPECT_EQ(t.rig.program.shell.DeviceType, QStringLiteral("LXQ6540"));
  EXPECT_EQ(t.panel.shows, 1);

  // The choice is spent after the first attach. Plugging the board in again must not show the
  // panel anew, so the count stays at 1.
  t.rig.usb.unplug();
  t.rig.usb.plug();
  t.rig.settle();
  EXPECT_EQ(t.panel.shows, 1);
}

}  // namespace
}  // namespace corvane::test
