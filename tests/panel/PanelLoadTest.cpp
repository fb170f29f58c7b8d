// The panel's load: the registers it writes, the state it leaves, the caption per chip;
// the address box; the Script menu and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>

#include "PanelFixture.h"

namespace corvane::test {
namespace {

using PanelLoadTest = PanelFixture;

// Each register 1 write is followed by a write of register 0, so the chip gets its control bits
// before its operation. The value 0x04 is resolution option 1 shifted left by two. The last two
// pairs add 0x40, which gives 0x44, while the operation stays 0x00 throughout.
TEST_F(PanelLoadTest, WritesResolutionDriveAndOperationToTheChipInOrder) {
  const std::vector<std::pair<int, int>> expected = {{1, 0x04}, {0, 0x00}, {1, 0x04}, {0, 0x00},
                                                     {1, 0x44}, {0, 0x00}, {1, 0x44}, {0, 0x00}};
  // Comparing the whole list makes an extra, missing or reordered write fail, not just a wrong
  // value.
  EXPECT_EQ(rig().writes(), expected);
  // Byte 1 of a logged command is the device address, here the write address 0x88.
  for (const auto& c : rig().rig.board.sensorCommands()) EXPECT_EQ(c[1], 0x88);
  EXPECT_EQ(rig().rig.board.chipRegister(1), 0x44);
  EXPECT_TRUE(rig().rig.dialogs.messages.isEmpty());
}

TEST_F(PanelLoadTest, LeavesTheConfigurationAndControlsAsTheChipWasSet) {
  const PanelConfig& cfg = p().panel;
  EXPECT_TRUE(panel().isLoaded());
  EXPECT_EQ(p().link.CurrentForm, &ui());
  EXPECT_TRUE(cfg.CompactView);
  EXPECT_TRUE(cfg.SingleShotMode);
  EXPECT_EQ(cfg.AdcBits, 12);
  EXPECT_EQ(cfg.RangeIndex, 0);
  EXPECT_EQ(cfg.ClockRef, 500000);
  // The outer parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(cfg.LuxRangeTable, (std::array<std::int32_t, 4>{1000, 4000, 16000, 64000}));
  EXPECT_EQ(cfg.ValueUnit, QStringLiteral("AD Cnt"));
  EXPECT_EQ(p().tx.I2cEndpoint, 2);
  EXPECT_EQ(p().tx.RegWriteShadow[1], 0x44);
  EXPECT_EQ(p().graph.TimeAxisLabels[10], QStringLiteral("400"));
  // Ten label steps of 410 give 4100. The step is the 12-bit span of 4096 divided by ten and
  // rounded, so the top label lies slightly above the span.
  EXPECT_EQ(p().graph.RawAxisLabels[10], QStringLiteral("4100"));
  EXPECT_EQ(p().graph.TraceY[410], 1);
  EXPECT_EQ(p().graph.TraceColour, (std::array<std::uint8_t, 3>{255, 0, 0}));

  // The options shown agree with what was written: power down, range 1000, 12 bits, scheme 0.
  for (const char* on : {"OptMeasure_0", "OptGain_0", "OptITime_1", "OptIRMode_0", "OptPSrc_3", "OptMFreq_3",
                         "OptProxE_0", "ChkSampleInt"})
    EXPECT_TRUE(ui().isChecked(QString::fromLatin1(on))) << on;
  EXPECT_FALSE(ui().isChecked(QStringLiteral("ChKLed")));

  // The boxes must agree with the writes of the load: register 0 ends at 00 and register 1 at 44.
  // The four limit captions follow from 12 bits in single polarity, 0 to 4095.
  const std::pair<const char*, const char*> texts[] = {
      {"txtRegHex_0", "00"},         {"txtRegHex_1", "44"},       {"txtRegHex_6", "FF"},
      {"txtRegRd_4", "XX"},          {"txtIHigh_0", "1500"},      {"txtILow_0", "100"},
      {"txtInterval", "8"},          {"txtScale", "4095"},        {"txtScaleMin", "0"},
      {"lblIlimitsformat_0", "Single Polarity"}, {"lblIlimitsformat_1", "12 Bits"},
      {"lblIlimitsformat_2", "4095 Max"},        {"lblIlimitsformat_3", "0 Min"},
      {"txtI2CADR", "88"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(rig().text(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
  EXPECT_TRUE(rig().text(QStringLiteral("txtFilePath")).endsWith(QStringLiteral("/Data.txt")));
  for (const char* hidden : {"Label36", "txtADCRaw", "LblCommTest", "cmdStopData", "FrmProxExternal"})
    EXPECT_FALSE(rig().visible(QString::fromLatin1(hidden))) << hidden;
  EXPECT_EQ(ui().lampColour(QStringLiteral("ShpAttach")), p().colours.ClrOk);
}

// The number at the end of the control name is the register number that the text must carry. One
// row per text is enough to catch a fixed number or a shifted index.
TEST_F(PanelLoadTest, RowTooltipsCarryTheRegisterNumber) {
  EXPECT_EQ(rig().widget(QStringLiteral("txtRegHex_3"))->toolTip(),
            QStringLiteral("Enter Hex value, click Wr Button below to write to register 3"));
  EXPECT_EQ(rig().widget(QStringLiteral("txtRegRd_0"))->toolTip(),
            QStringLiteral("Rd Hex Value, click RD Button below to read from register 0"));
  EXPECT_EQ(rig().widget(QStringLiteral("cmdWrtReg_8"))->toolTip(), QStringLiteral("Click to Write to Register  8"));
  EXPECT_EQ(rig().widget(QStringLiteral("cmdRDReg_5"))->toolTip(), QStringLiteral("Click to Read from Register  5"));
}

TEST_F(PanelLoadTest, WindowCaptionFollowsTheChip) {
  // The lower-case row shows that the chip name is matched by case: "lxq6540" gets the general
  // caption, not the one for "LXQ6540".
  const std::pair<const char*, const char*> cases[] = {
      {"LXQ6540", "LXQ6540  Multi-Function  Sensor Evaluation Software"},
      {"LXQ6542", "LXQ6542  Multi-Function  Sensor Evaluation Software"},
      {"LXQ6547", "LXQ6547  Proximity / IR   Sensor Evaluation Software"},
      {"LXQ6549", "LXQ6549  ALS / IR  Sensor Evaluation Software"},
      {"lxq6540", "LXQ6540_42_47_49"},
  };
  for (const auto& [chip, caption] : cases) {
    // The caption is chosen while the panel loads, so each chip name needs a load of its own.
    reload(QString::fromLatin1(chip));
    EXPECT_EQ(panel().windowTitle(), QString::fromLatin1(caption)) << chip;
  }
}

// This case builds its own rig with no board instead of using the fixture. A failed write must not
// stop the load: the later steps still fill the limits and set the compact view.
TEST(PanelLoadWithoutBoard, EachWriteReportsTheMissingBoardAndTheLoadCompletes) {
  SimRig sim(false);
  // The chip name has to be in the shared state before the panel is constructed on it.
  sim.program.shell.DeviceType = QStringLiteral("LXQ6540");
  frmLXQ6540 panel(sim.program);
  panel.setAddressBoxText(QStringLiteral("88"));
  EXPECT_TRUE(panel.isLoaded());
  // Eight messages match the eight register writes of a normal load, one for each. The size check
  // below rules out messages with another text.
  EXPECT_EQ(sim.dialogs.count(QStringLiteral("USB is not Connected")), 8);
  EXPECT_EQ(sim.dialogs.messages.size(), 8);
  EXPECT_EQ(panel.ui().text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  EXPECT_EQ(panel.ui().text(QStringLiteral("txtIHigh_0")), QStringLiteral("1500"));
  EXPECT_TRUE(sim.program.panel.CompactView);
}

// One entry in the address box: the text typed, whether Enter or leaving the box commits it, the
// text shown afterwards and the address pair stored.
struct AddressCase {
  const char* typed;
  bool byEnter;
  const char* shown;
  int write, read;
};

// The read address is the write address plus one, kept to a byte: FE gives FE and FF, while FF
// wraps to 00. The entries 1FF and 100 bring back 88 with its pair 88 and 89. Text that is not
// hex, such as zz, stays in upper case and stores 0 and 1.
TEST_F(PanelLoadTest, AddressBoxUpperCasesChecksAndStoresThePair) {
  const AddressCase cases[] = {
      {"1FF", true, "88", 0x88, 0x89}, {"fe", true, "FE", 0xFE, 0xFF}, {"FF", true, "FF", 0xFF, 0x00},
      {"100", true, "88", 0x88, 0x89},
      {"fe", false, "FE", 0xFE, 0xFF}, {"zz", true, "ZZ", 0x00, 0x01}, {"FFFF", true, "FFFF", 0xFF, 0x00},
  };
  rig().rig.board.clearCommandLog();
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Both addresses start at a value no case expects, so a pair left over from the previous case
    // cannot pass.
    p().tx.I2cAddrWrite = p().tx.I2cAddrRead = 0x42;
    rig().type(QStringLiteral("txtI2CADR"), QString::fromLatin1(c.typed));
    if (c.byEnter)
      rig().pressEnter(QStringLiteral("txtI2CADR"));
    else
      rig().leave(QStringLiteral("txtI2CADR"));
    EXPECT_EQ(rig().text(QStringLiteral("txtI2CADR")), QString::fromLatin1(c.shown));
    EXPECT_EQ(p().tx.I2cAddrWrite, c.write);
    EXPECT_EQ(p().tx.I2cAddrRead, c.read);
  }
  // Committing an address changes stored state and sends nothing to the chip.
  EXPECT_TRUE(rig().rig.board.sensorCommands().empty());
}

TEST_F(PanelLoadTest, NextRegisterAccessUsesTheNewAddress) {
  rig().typeAndEnter(QStringLiteral("txtI2CADR"), QStringLiteral("fe"));
  rig().rig.board.clearCommandLog();
  rig().click(QStringLiteral("cmdWrtReg_4"));
  const auto sent = rig().rig.board.sensorCommands();
  // This must stop the test on failure, because the next line indexes the first command.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][1], 0xFE);
}

// Each hook appends its name to one list, so the list proves both which hooks ran and in what
// order.
TEST_F(PanelLoadTest, ScriptMenuAndExitUseTheHooksInOrder) {
  QStringList calls;
  PanelHooks hooks;
  hooks.unloadAbout = [&] { calls << QStringLiteral("about"); };
  hooks.unloadScript = [&] { calls << QStringLiteral("script"); };
  hooks.unloadStartup = [&] { calls << QStringLiteral("startup"); };
  hooks.showScript = [&] { calls << QStringLiteral("show script"); };
  reload(QStringLiteral("LXQ6540"), hooks);

  panel().findChild<QAction*>(QStringLiteral("mnuScript"))->trigger();
  EXPECT_EQ(calls, QStringList{QStringLiteral("show script")});

  calls.clear();
  // A running collection is faked here to show that the exit button stops it as well as unloading
  // the forms.
  p().measure.CollectRunning = true;
  rig().click(QStringLiteral("Command4"));
  EXPECT_FALSE(p().measure.CollectRunning);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("about"), QStringLiteral("script"), QStringLiteral("startup")}));
  EXPECT_TRUE(rig().rig.dialogs.messages.isEmpty());
}

TEST_F(PanelLoadTest, ClosingTheWindowShutsTheLinkDownThenUnloadsTheStartupFormOnce) {
  int startupUnloads = 0;
  bool linkDownFirst = false;
  PanelHooks hooks;
  hooks.unloadStartup = [&] {
    ++startupUnloads;
    // The driver handle is sampled inside the hook, since checking it after the close could not
    // tell which came first.
    linkDownFirst = p().link.hDriver == 0;
  };
  reload(QStringLiteral("LXQ6540"), hooks);
  // Without an open handle at the start, finding zero later would prove nothing.
  ASSERT_NE(p().link.hDriver, 0u);
  panel().show();
  EXPECT_TRUE(panel().close());
  // A second close must not run the startup hook again, hence the count of one below.
  panel().close();
  EXPECT_EQ(startupUnloads, 1);
  EXPECT_TRUE(linkDownFirst);
  EXPECT_EQ(p().link.hDriver, 0u);
}

TEST_F(PanelLoadTest, ActivationMakesThePanelCurrentAgain) {
  FakeSurface other;
  // Another surface takes the current place first, so the check cannot pass on what the load left
  // there.
  p().link.CurrentForm = &other;
  panel().Form_Activate();
  EXPECT_EQ(p().link.CurrentForm, &ui());
}

}  // namespace
}  // namespace corvane::test
