// The command line, and the chip choice it asks for once a board is attached.
#include <gtest/gtest.h>

#include "shell/ChipAutoChoice.h"
#include "shell/CommandLine.h"
#include "shell/PanelHost.h"
#include "shell/frmStartup.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

LaunchRequest parse(const QStringList& args) {
  QCommandLineParser parser;
  AddLaunchOptions(parser);
  return ParseLaunchOptions(parser, QStringList{QStringLiteral("corvane-als")} + args);
}

TEST(CommandLine, ChipNamesVendorIdsAndDefaults) {
  const LaunchRequest plain = parse({});
  ASSERT_EQ(plain.outcome, LaunchRequest::Outcome::Run);
  EXPECT_FALSE(plain.options.simulate);
  EXPECT_EQ(plain.options.chipIndex, 0);
  EXPECT_EQ(plain.options.vendorId, CORVANE_DEFAULT_VENDOR_ID);
  EXPECT_TRUE(plain.options.usbTraceFile.isEmpty());

  const LaunchRequest full =
      parse({"--simulate", "--chip", "LXQ6547", "--usb-trace", "/tmp/t.txt", "--vendor-id", "0x1a2B"});
  ASSERT_EQ(full.outcome, LaunchRequest::Outcome::Run) << full.text.toStdString();
  EXPECT_TRUE(full.options.simulate);
  EXPECT_EQ(full.options.chipIndex, 3);
  EXPECT_EQ(full.options.usbTraceFile, QStringLiteral("/tmp/t.txt"));
  EXPECT_EQ(full.options.vendorId, 0x1A2B);

  const LaunchRequest scene = parse({"--simulate", "--sim-lux", "55"});
  ASSERT_EQ(scene.outcome, LaunchRequest::Outcome::Run) << scene.text.toStdString();
  EXPECT_DOUBLE_EQ(scene.options.scene.lux, 55.0);
  EXPECT_EQ(parse({"--sim-lux", "bright"}).outcome, LaunchRequest::Outcome::Error);

  const struct {
    const char* name;
    int index;
  } chips[] = {{"LXQ6540", 1}, {"LXQ6542", 2}, {"LXQ6547", 3}, {"lxq6549", 4}, {"LXQ6541", 0}, {"", 0}, {"6540", 0}};
  for (const auto& c : chips) EXPECT_EQ(ChipIndexFromName(QString::fromLatin1(c.name)), c.index) << c.name;

  const struct {
    const char* text;
    int value;  // -1: refused
  } ids[] = {{"0xC0A1", 0xC0A1}, {"c0a1", 0xC0A1}, {"0X0001", 1}, {"0xFFFF", 0xFFFF}, {"0x10000", -1},
             {"0x", -1},         {"", -1},         {"0xG1", -1},   {"-1", -1},         {"0x+12", -1}};
  for (const auto& id : ids) {
    const auto parsed = ParseVendorId(QString::fromLatin1(id.text));
    EXPECT_EQ(parsed ? static_cast<int>(*parsed) : -1, id.value) << id.text;
  }
}

TEST(CommandLine, RefusesWhatItCannotRunAndAnswersHelpAndVersion) {
  const LaunchRequest badChip = parse({"--chip", "LXQ1234"});
  EXPECT_EQ(badChip.outcome, LaunchRequest::Outcome::Error);
  EXPECT_FALSE(badChip.unknownOption);
  EXPECT_TRUE(badChip.text.contains(QStringLiteral("LXQ1234")));
  EXPECT_EQ(parse({"--vendor-id", "12345"}).outcome, LaunchRequest::Outcome::Error);
  const LaunchRequest unknown = parse({"--frobnicate"});
  EXPECT_EQ(unknown.outcome, LaunchRequest::Outcome::Error);
  EXPECT_TRUE(unknown.unknownOption);
  EXPECT_EQ(parse({"stray"}).outcome, LaunchRequest::Outcome::Error);

  const LaunchRequest help = parse({"--help"});
  EXPECT_EQ(help.outcome, LaunchRequest::Outcome::ShowHelp);
  EXPECT_TRUE(help.text.contains(QStringLiteral("--usb-trace")));
  const LaunchRequest version = parse({"--version"});
  EXPECT_EQ(version.outcome, LaunchRequest::Outcome::ShowVersion);
  EXPECT_TRUE(version.text.contains(QStringLiteral("1.0.2")));
}

class CountingPanel : public PanelHost {
 public:
  void touchAddressBox(const QString&) override { ++touches; }
  void showPanel() override { ++shows; }
  int touches = 0;
  int shows = 0;
};

// The application's chain: the attach watch in front of the simulated board.
struct AutoChoiceRig {
  AutoChoiceRig(bool plugged, int index)
      : rig(plugged),
        watched(rig.usb, [this] { choice.attachAccepted(); }),
        form(rig.program, &panel),
        choice(rig.program, form, index) {
    rig.program.env.usb = &watched;
    form.setEndProgram([] {});
  }
  ~AutoChoiceRig() { form.close(); }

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
  t.choice.arm();
  EXPECT_TRUE(t.choice.chosen());
  EXPECT_EQ(t.rig.program.shell.DeviceType, QStringLiteral("LXQ6549"));
  EXPECT_EQ(t.panel.shows, 1);
  t.rig.settle();
  EXPECT_EQ(t.panel.shows, 1);
}

TEST(ChipAutoChoice, WithoutABoardChoosesOnTheFirstAttachOnly) {
  AutoChoiceRig t(false, 1);
  t.form.Form_Load();
  t.choice.arm();
  t.rig.settle();
  EXPECT_FALSE(t.choice.chosen());
  EXPECT_EQ(t.panel.touches, 0);
  EXPECT_TRUE(t.rig.dialogs.messages.isEmpty());

  t.rig.usb.plug();
  t.rig.settle();
  EXPECT_TRUE(t.choice.chosen());
  EXPECT_EQ(t.rig.program.shell.DeviceType, QStringLiteral("LXQ6540"));
  EXPECT_EQ(t.panel.shows, 1);

  t.rig.usb.unplug();
  t.rig.usb.plug();
  t.rig.settle();
  EXPECT_EQ(t.panel.shows, 1);
}

}  // namespace
}  // namespace corvane::test
