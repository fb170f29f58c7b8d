// Command packets, the register-row routines, the data-word read and the count
// conversion, against the simulated USB side with chosen replies.
#include <gtest/gtest.h>

#include "LinkBench.h"
#include "boardlink/Link.h"
#include "boardlink/Transfers.h"
#include "boardlink/frmGPIO.h"
#include "core/CountConversion.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the name of one control of a control array, so row("txtRegRd", 4) is the text box that
// the round-trip test spells out as txtRegRd_4.
QString row(const char* array, int i) { return arrayName(QString::fromLatin1(array), i); }

// Link up and kept open, the way the panel finds it after the chip-type choice.
template <typename Rig>
void bringUp(Rig& rig, LinkForms& forms) {
  // The forms are wired before UsbInit, because the link code reports its results on them through
  // lamps, labels and text boxes.
  forms.wire(rig.program);
  UsbInit(rig.program);
  UsbOpen(rig.program);
  // With this flag set, a register access uses the link opened above. Cleared, the access opens
  // the link itself and lets events run meanwhile, which the deferral test below relies on.
  rig.program.link.KeepLinkOpen = true;
}

class RegisterTest : public ::testing::Test {
 protected:
  // Both members are fully built before this body runs, so bringUp can take them by reference.
  RegisterTest() { bringUp(rig, forms); }
  // Runs before the members are destroyed, so the shutdown still has a rig and forms to work on.
  void TearDown() override { UsbShutdown(p()); }
  Program& p() { return rig.program; }
  const Colours& c() { return rig.program.colours; }
  void reply(Bytes bytes) { rig.firmware.replies.push_back(std::move(bytes)); }
  // Pipe 2 carries the sensor commands, so a GPIO packet sent on its own pipe would not show up in
  // this list.
  std::vector<Bytes> sensorCommands() { return rig.firmware.commandsOn(2); }

  ScriptedRig rig;
  LinkForms forms;
};

TEST(PacketTest, EveryCommandGoesOutInItsLayoutWithItsReplyLength) {
  SimRig rig;
  LinkForms forms;
  bringUp(rig, forms);
  Program& p = rig.program;
  // The register-write case takes its data byte from this text box, which is why its packet ends
  // in 0x5A.
  forms.current.setText(QStringLiteral("txtRegHex_3"), QStringLiteral("5A"));
  std::int32_t count = 0;

  struct Case {
    const char* name;
    std::function<void()> run;
    Bytes packet;
    // The pipe of the routine's last transfer. A register write reads no reply, so its last
    // transfer is the command itself on pipe 2. The others end on an IN pipe, whose number has bit
    // 7 set: 130 is pipe 2 inbound and 129 is pipe 1 inbound.
    std::uint32_t replyPipe;
    std::uint32_t replyLength;  // 0: no reply read
  };
  // The first byte selects the operation, 0 to write a register, 1 to read one and 2 to read the
  // data word. Then come the chip's address (0x88 to write, 0x89 to read) and the register number;
  // the data word starts at register 2. A write adds the value as its fourth byte.
  const std::vector<Case> cases = {
      {"register write", [&] { WriteRegisterRow(p, 3); }, {0, 0x88, 3, 0x5A}, 2, 0},
      {"register read", [&] { ReadRegisterRow(p, 5); }, {1, 0x89, 5}, 130, 6},
      {"data-word read", [&] { ReadAdcWord(p, count); }, {2, 0x89, 2}, 130, 3},
      {"GPIO write", [&] { EnsureGpioForm(p).cmdGPIO_Write_Click(); }, {0, 0, 0, 0}, 129, 25},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case expects exactly one command, so the packets of the case before must be gone.
    rig.board.clearCommandLog();
    test.run();
    const bool gpio = test.replyPipe == 129;
    const auto sent = gpio ? rig.board.gpioCommands() : rig.board.sensorCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], test.packet);
    // The other command log has to stay empty, which catches a packet sent down the wrong pipe.
    EXPECT_TRUE(gpio ? rig.board.sensorCommands().empty() : rig.board.gpioCommands().empty());
    // The last transfer of the routine: its pipe, and TxBuf sized to what it asked for.
    EXPECT_EQ(p.tx.TxPipe, test.replyPipe);
    // Without a reply the last transfer is the command, so the register write leaves a length of
    // 4, its packet size, while the register read leaves 6, its reply size.
    const std::uint32_t last = test.replyLength ? test.replyLength : static_cast<std::uint32_t>(test.packet.size());
    EXPECT_EQ(p.tx.TxLength, last);
    EXPECT_EQ(p.tx.TxBuf.size(), last);
  }
  // The shadow still holds the written byte after the three later commands, so a read of another
  // row does not disturb it.
  EXPECT_EQ(p.tx.RegWriteShadow[3], 0x5A);
  UsbShutdown(p);
}

TEST(RoundTripTest, WrittenRegisterReadsBackThroughTheBoard) {
  SimRig rig;
  LinkForms forms;
  bringUp(rig, forms);
  Program& p = rig.program;
  forms.current.setText(QStringLiteral("txtRegHex_4"), QStringLiteral("A5"));
  WriteRegisterRow(p, 4);
  EXPECT_EQ(rig.board.chipRegister(4), 0xA5);

  // The typed text is still A5, so reading A5 back counts as a match and the lamp shows ClrOk.
  ReadRegisterRow(p, 4);
  EXPECT_EQ(p.tx.LastStatusByte, 1);
  EXPECT_EQ(forms.current.text(QStringLiteral("txtRegRd_4")), QStringLiteral("A5"));
  EXPECT_EQ(p.tx.RegReadShadow[4], 0xA5);
  EXPECT_EQ(forms.current.lampColour(QStringLiteral("ShpIndrd_4")), p.colours.ClrOk);

  // The data word is stored low byte first: register 2 gives 0x34 and register 3 gives 0x12, which
  // makes 0x1234.
  rig.board.setChipRegister(2, 0x34);
  rig.board.setChipRegister(3, 0x12);
  std::int32_t count = 0;
  ReadAdcWord(p, count);
  EXPECT_EQ(count, 0x1234);
  // Success has a different status for each kind of read: 1 for a register, 2 for the data word.
  EXPECT_EQ(p.tx.LastStatusByte, 2);

  // A chip that does not answer at its address: status 0, nothing read.
  rig.board.setChipPresent(false);
  ReadRegisterRow(p, 4);
  EXPECT_EQ(p.tx.LastStatusByte, 0);
  EXPECT_EQ(forms.current.text(QStringLiteral("txtRegRd_4")), QStringLiteral("00"));
  EXPECT_EQ(forms.current.lampColour(QStringLiteral("ShpIndrd_4")), p.colours.ClrFail);
  UsbShutdown(p);
}

TEST_F(RegisterTest, ReadShowsTheValueInTwoHexDigitsAndKeepsTheStatusByte) {
  // Byte 0 is the status and byte 1 the register's value. The other four bytes only fill the reply
  // to its fixed length of six.
  reply({1, 0x05, 0, 0, 0, 0});
  ReadRegisterRow(p(), 4);
  EXPECT_EQ(forms.current.text(row("txtRegRd", 4)), QStringLiteral("05"));
  EXPECT_EQ(p().tx.RegReadShadow[4], 0x05);
  EXPECT_EQ(p().tx.LastStatusByte, 1);
  ASSERT_FALSE(rig.firmware.requests.empty());
  EXPECT_EQ(rig.firmware.requests.back().length, 6u);
  // The bus must be released at the end of an access, or the next one would be deferred.
  EXPECT_FALSE(p().tx.BusBusy);
}

TEST_F(RegisterTest, ReadLampFlipsOnAMatchAndTurnsRedOnAnyTextMismatch) {
  struct Case {
    const char* typed;
    std::uint8_t value;
    std::vector<int> lamps;  // after each of successive reads
  };
  // A match sets ClrOk, or ClrAlt when the lamp already shows ClrOk, so repeated good reads stay
  // visible. The comparison is between texts, not numbers: the value is shown as "3C", so a typed
  // "3c" fails.
  const std::vector<Case> cases = {
      {"3C", 0x3C, {c().ClrOk, c().ClrAlt, c().ClrOk}},
      {"3c", 0x3C, {c().ClrFail, c().ClrFail, c().ClrFail}},  // same value in lower case
      {"3D", 0x3C, {c().ClrFail, c().ClrFail}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.typed);
    // The lamp's next colour depends on its present one, so each case starts from the same colour.
    forms.current.lamps[row("ShpIndrd", 6)] = c().ClrOff;
    forms.current.setText(row("txtRegHex", 6), QString::fromLatin1(test.typed));
    for (int expected : test.lamps) {
      reply({1, test.value, 0, 0, 0, 0});
      ReadRegisterRow(p(), 6);
      EXPECT_EQ(forms.current.lampColour(row("ShpIndrd", 6)), expected);
    }
  }
}

TEST_F(RegisterTest, WriteSendsTheLowByteOfTheTypedHexAndFlipsItsLamp) {
  struct Case {
    const char* typed;
    std::uint8_t sent;
  };
  // Only the low eight bits are sent: 1FF is 511, and 511 - 256 = 255, or FF. Text that is not
  // hex, such as zz, goes out as 0.
  const std::vector<Case> cases = {{"1FF", 0xFF}, {"7", 0x07}, {"a5", 0xA5}, {"zz", 0x00}, {"FFFF", 0xFF}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.typed);
    rig.firmware.commands.clear();
    forms.current.setText(row("txtRegHex", 7), QString::fromLatin1(test.typed));
    WriteRegisterRow(p(), 7);
    ASSERT_EQ(sensorCommands().size(), 1u);
    EXPECT_EQ(sensorCommands()[0], (Bytes{0, 0x88, 7, test.sent}));
    EXPECT_EQ(p().tx.RegWriteShadow[7], test.sent);
  }
  EXPECT_TRUE(rig.firmware.requests.empty());  // a register write reads no reply
  // Starting from ClrFail shows that the first write moves the lamp to ClrOk whatever failure it
  // showed before; after that it alternates.
  forms.current.lamps[row("ShpIndwr", 7)] = c().ClrFail;
  for (int expected : {c().ClrOk, c().ClrAlt, c().ClrOk}) {
    WriteRegisterRow(p(), 7);
    EXPECT_EQ(forms.current.lampColour(row("ShpIndwr", 7)), expected);
  }
}

TEST_F(RegisterTest, AccessStartedWhileAnotherWaitsIsDeferredAndSendsNothing) {
  p().link.KeepLinkOpen = false;  // the access opens the link and lets events run inside it
  // This runs inside the read of row 1 below, while that read holds the bus. Both nested calls
  // must return at once, leaving just a pending mark for their row.
  rig.pump.at(1, [this] {
    ASSERT_TRUE(p().tx.BusBusy);
    ReadRegisterRow(p(), 4);
    WriteRegisterRow(p(), 5);
  });
  rig.firmware.commands.clear();
  ReadRegisterRow(p(), 1);

  EXPECT_TRUE(p().tx.AccessDeferred);
  EXPECT_TRUE(p().tx.ReadPending[4]);
  EXPECT_TRUE(p().tx.WritePending[5]);
  // Row 1 ran rather than being put off, so it has no mark. The single command checked next is its
  // own.
  EXPECT_FALSE(p().tx.ReadPending[1]);
  ASSERT_EQ(sensorCommands().size(), 1u);
  EXPECT_EQ(sensorCommands()[0], (Bytes{1, 0x89, 1}));
  EXPECT_FALSE(p().tx.BusBusy);

  // Replayed once the bus is free: the access runs and its mark is cleared.
  p().link.KeepLinkOpen = true;
  // KeepLinkOpen is set again, so the test opens the link itself, as bringUp does.
  UsbOpen(p());
  // The routine clears the mark of its own row when it runs, so whoever replays a deferred access
  // only has to call it again.
  WriteRegisterRow(p(), 5);
  ReadRegisterRow(p(), 4);
  EXPECT_FALSE(p().tx.WritePending[5]);
  EXPECT_FALSE(p().tx.ReadPending[4]);
}

TEST_F(RegisterTest, ReplyCutShortCountsAsFailedAndNothingPastItIsRead) {
  const struct {
    int arrives;  // bytes of the 6-byte reply
    std::int16_t status;
    const char* shown;
    bool lampFails;
  } cases[] = {{0, 0, "00", true}, {1, 0, "00", true}, {2, 0, "77", true}, {5, 0, "77", true}, {6, 1, "77", false}};
  // The typed text equals the value in the reply. In the cases with two and five bytes the texts
  // therefore match, and the lamp fails because of the short reply alone.
  forms.current.setText(row("txtRegHex", 2), QStringLiteral("77"));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.arrives);
    rig.usb.faults().shortReplyBytes = k.arrives;
    reply({1, 0x77, 0xEE, 0xEE, 0xEE, 0xEE});
    ReadRegisterRow(p(), 2);
    EXPECT_TRUE(p().tx.UsbTransferOk);  // the transfer itself went through
    EXPECT_EQ(p().tx.LastStatusByte, k.status);
    EXPECT_EQ(forms.current.text(row("txtRegRd", 2)), QString::fromLatin1(k.shown));
    EXPECT_EQ(forms.current.lampColour(row("ShpIndrd", 2)) == c().ClrFail, k.lampFails);
  }
  // The data word: its status byte alone, or without the high byte, shows "Fail".
  p().panel.AdcFullScale = 65535;
  // A missing byte counts as zero: with two bytes the count is 0x34, and with the status alone it
  // is 0.
  for (int arrives : {1, 2}) {
    SCOPED_TRACE(arrives);
    forms.current.setVisible(QStringLiteral("LblCommTest"), false);
    rig.usb.faults().shortReplyBytes = arrives;
    reply({2, 0x34, 0x12});
    // Starting from -1 shows that the count is overwritten even when the read fails.
    std::int32_t count = -1;
    ReadAdcWord(p(), count);
    EXPECT_EQ(count, arrives == 2 ? 0x34 : 0);
    EXPECT_TRUE(forms.current.isVisible(QStringLiteral("LblCommTest")));
    EXPECT_EQ(forms.current.text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  }
  rig.usb.faults().shortReplyBytes = -1;
  reply({1, 0x77, 0, 0, 0, 0});
  // Neither transfer goes through, so the good reply queued above never reaches the program.
  // Unlike a short reply, this also turns the attach and transfer lamps to ClrFail.
  rig.usb.faults().timeoutNextTransfers = 2;  // the command and its reply
  ReadRegisterRow(p(), 2);
  EXPECT_FALSE(p().tx.UsbTransferOk);
  EXPECT_NE(p().link.UsbStatus.load(), 0);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);
  EXPECT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrFail);
  EXPECT_EQ(p().tx.LastStatusByte, 0);
  EXPECT_EQ(forms.current.text(row("txtRegRd", 2)), QStringLiteral("00"));
}

// The row routines serve rows 0 to 15, the size of their shadow and pending arrays: a
// row outside them sends nothing and marks nothing.
TEST_F(RegisterTest, RowOutsideTheTableSendsNothing) {
  rig.firmware.commands.clear();
  // These are the row just below the table, the two just above it and one far outside.
  for (const int outside : {-1, 16, 17, 255}) {
    SCOPED_TRACE(outside);
    ReadRegisterRow(p(), outside);
    WriteRegisterRow(p(), outside);
    // A refused row must not leave the bus marked busy, or later accesses would be deferred.
    EXPECT_FALSE(p().tx.BusBusy);
    EXPECT_FALSE(p().tx.AccessDeferred);
  }
  EXPECT_TRUE(rig.firmware.commands.empty());
  ReadRegisterRow(p(), 15);  // the last row of the table is served
  // The command for row 15 also shows that the link was working, so the empty log above comes from
  // the range check.
  ASSERT_EQ(sensorCommands().size(), 1u);
  EXPECT_EQ(sensorCommands()[0], (Bytes{1, 0x89, 15}));
}

// A data-word read fails when its command did not go out, even when a reply that says
// success comes back (an earlier one, still waiting), as when its reply fails.
TEST_F(RegisterTest, DataWordReadWhoseCommandFailedIsCountedAsFailed) {
  const struct {
    const char* name;
    // A value of 1 loses the command but lets the queued reply through; 2 loses both.
    int commandTimesOut;  // transfers that time out, from the command on
    Bytes reply;
    bool failed;
  } cases[] = {
      {"a good read", 0, {2, 0x10, 0x00}, false},
      {"its command lost", 1, {2, 0x10, 0x00}, true},
      {"a reply of another status", 0, {1, 0x10, 0x00}, true},
      {"its command and reply lost", 2, {2, 0x10, 0x00}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A reply that timed out may still be queued, and the next case must not receive it.
    rig.firmware.replies.clear();
    reply(c.reply);
    rig.usb.faults().timeoutNextTransfers = c.commandTimesOut;
    // The counter runs on across the cases, so each one checks the difference.
    const std::uint64_t before = p().tx.FailedWordReads;
    std::int32_t count = 0;
    ReadAdcWord(p(), count);
    EXPECT_EQ(p().tx.FailedWordReads - before, c.failed ? 1u : 0u);
  }
}

TEST(NotAttachedTest, RegisterAccessWithoutBoardFailsVisiblyAndSendsNothing) {
  ScriptedRig rig(false);
  LinkForms forms;
  bringUp(rig, forms);
  Program& p = rig.program;
  // The message, the label and the mode are reset on each pass, so the write has to produce its
  // own failure signs and cannot pass on those left by the read.
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    rig.dialogs.messages.clear();
    forms.current.setText(QStringLiteral("LblCommTest"), QString());
    forms.current.setVisible(QStringLiteral("LblCommTest"), false);
    forms.current.checked[QStringLiteral("OptMode_2")] = true;
    // A failed access also stops a running collection and clears its mode button, so both are
    // switched on beforehand.
    p.measure.CollectRunning = true;

    write ? WriteRegisterRow(p, 1) : ReadRegisterRow(p, 1);
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("USB is not Connected")});
    EXPECT_EQ(forms.current.text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
    EXPECT_TRUE(forms.current.isVisible(QStringLiteral("LblCommTest")));
    EXPECT_EQ(forms.current.backColour(QStringLiteral("LblCommTest")), QColor(255, 0, 0));
    EXPECT_EQ(forms.current.foreColour(QStringLiteral("LblCommTest")), QColor(255, 255, 255));
    EXPECT_FALSE(forms.current.isChecked(QStringLiteral("OptMode_2")));
    EXPECT_FALSE(p.measure.CollectRunning);
    EXPECT_FALSE(p.tx.BusBusy);
  }
  EXPECT_TRUE(rig.firmware.commands.empty());
  UsbShutdown(p);
}

class AdcWordTest : public RegisterTest {
 protected:
  std::int32_t read(Bytes bytes) {
    reply(std::move(bytes));
    // None of the expected counts in these tests is -12345, so a count left unwritten would be
    // noticed.
    std::int32_t count = -12345;
    ReadAdcWord(p(), count);
    return count;
  }
  QColor indicator() { return forms.current.backColour(QStringLiteral("Picture3")); }
};

TEST_F(AdcWordTest, StatusOtherThanTwoShowsFailAndTwoHidesIt) {
  p().panel.AdcFullScale = 65535;
  read({1, 0x10, 0x00});
  EXPECT_EQ(p().tx.LastStatusByte, 1);
  EXPECT_TRUE(forms.current.isVisible(QStringLiteral("LblCommTest")));
  EXPECT_EQ(forms.current.text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  EXPECT_EQ(forms.current.backColour(QStringLiteral("LblCommTest")), QColor(255, 0, 0));
  EXPECT_EQ(forms.current.foreColour(QStringLiteral("LblCommTest")), QColor(255, 255, 255));

  read({2, 0x10, 0x00});
  EXPECT_FALSE(forms.current.isVisible(QStringLiteral("LblCommTest")));
}

TEST_F(AdcWordTest, IndicatorIsRedInProportionToTheCountAndSaturates) {
  p().panel.AdcFullScale = 4095;
  p().panel.AdcBits = 12;
  p().panel.AdcCodeMask = 0xFFF;
  struct Case {
    const char* name;
    bool signedPath;
    Bytes reply;
    int red;
  };
  // Red is 255 / AdcFullScale times the count, rounded and held within 0 to 255. The word 0xFFFF
  // would give about 4081 and stops at 255. On the signed path 0x0801 is 2049 - 4096 = -2047,
  // which shows as 0.
  const std::vector<Case> cases = {
      {"half scale", false, {2, 0x00, 0x08}, 128},    // 255 / 4095 * 2048 = 127.53
      {"full scale", false, {2, 0xFF, 0x0F}, 255},
      {"above full scale", false, {2, 0xFF, 0xFF}, 255},
      {"signed path doubles", true, {2, 0x00, 0x04}, 128},  // 255 / 4095 * 2 * 1024
      {"zero is black", false, {2, 0x00, 0x00}, 0},
      {"negative is black", true, {2, 0x01, 0x08}, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The signed path needs both ProxMode and IrScheme 1.
    p().panel.ProxMode = test.signedPath;
    p().panel.IrScheme = test.signedPath ? 1 : 0;
    // A colour that no case expects shows that black was really painted and not left over.
    forms.current.backs[QStringLiteral("Picture3")] = QColor(1, 2, 3);
    read(test.reply);
    EXPECT_EQ(indicator(), QColor(test.red, 0, 0));
  }
}

TEST_F(AdcWordTest, DataWordBecomesACountBySchemeAndResolution) {
  struct Case {
    const char* name;
    bool proxMode;
    int irScheme;
    int bits;
    std::int32_t mask;
    std::uint8_t low, high;
    std::int32_t count;
  };
  // On the signed path the word is masked to the panel's width before its sign is judged. 0x1801
  // masks to 0x801, or 2049, and becomes 2049 - 4096 = -2047. 0xF123 masks to 0x123, which is
  // positive, so the whole unmasked word, 61731, comes back.
  const std::vector<Case> cases = {
      {"16-bit FFFE", true, 1, 16, 0xFFFF, 0xFE, 0xFF, -2},
      {"16-bit 1234", true, 1, 16, 0xFFFF, 0x34, 0x12, 4660},
      {"16-bit 8000", true, 1, 16, 0xFFFF, 0x00, 0x80, -32768},
      {"12-bit 1801", true, 1, 12, 0x0FFF, 0x01, 0x18, -2047},
      {"12-bit F123 unmasked", true, 1, 12, 0x0FFF, 0x23, 0xF1, 61731},
      {"12-bit 0800", true, 1, 12, 0x0FFF, 0x00, 0x08, -2048},
      {"8-bit 00FF", true, 1, 8, 0x00FF, 0xFF, 0x00, -1},
      {"4-bit never negative", true, 1, 4, 0x000F, 0x0F, 0x00, 15},
      {"scheme 0 unchanged", true, 0, 16, 0xFFFF, 0xFE, 0xFF, 65534},
      {"ambient light unchanged", false, 1, 16, 0xFFFF, 0xFE, 0xFF, 65534},
      {"scheme 2 unmasked word", true, 2, 12, 0x0FFF, 0x01, 0x18, 0x1801},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    p().panel.ProxMode = test.proxMode;
    p().panel.IrScheme = static_cast<std::int16_t>(test.irScheme);
    p().panel.AdcBits = static_cast<std::int16_t>(test.bits);
    p().panel.AdcCodeMask = test.mask;
    p().panel.AdcFullScale = test.mask;
    EXPECT_EQ(read({2, test.low, test.high}), test.count);
  }
}

TEST(CountConversionTest, SignConstantsAreSetOnTheSignedPathAndKeptForOtherWidths) {
  // The conversion works on the panel and measure fields alone, so no rig or open link is needed.
  Program p;
  p.panel.ProxMode = true;
  p.panel.IrScheme = 1;
  p.panel.AdcBits = 4;
  p.panel.AdcCodeMask = 0xF;
  EXPECT_EQ(ConvertCount(p, 0, 0x0F), 15);
  EXPECT_EQ(p.measure.HalfRange, 16);
  EXPECT_EQ(p.measure.LargestPositive, 7);

  p.panel.AdcBits = 12;
  p.panel.AdcCodeMask = 0xFFF;
  // Called for its side effect: it stores the 12-bit pair, 0x800 and 0x7FF, that the next call
  // relies on.
  ConvertCount(p, 0, 0);
  p.panel.AdcBits = 10;  // no pair of its own: the 12-bit pair stays
  // The high byte comes first, so this is 0x0801, or 2049, and 2049 - 4096 = -2047.
  EXPECT_EQ(ConvertCount(p, 0x08, 0x01), -2047);
  EXPECT_EQ(p.measure.HalfRange, 0x800);
  EXPECT_EQ(p.measure.LargestPositive, 0x7FF);

  p.panel.IrScheme = 0;  // plain path leaves them alone too
  p.panel.AdcBits = 16;
  // 0x8000 stays 32768 here. On the signed path the same 16-bit word would be -32768.
  EXPECT_EQ(ConvertCount(p, 0x80, 0x00), 0x8000);
  EXPECT_EQ(p.measure.HalfRange, 0x800);
}

}  // namespace
}  // namespace corvane::test
