// The GPIO form: its load, the LED boxes, the write of the port shadow and the
// read-back display with its compare lamps.
#include <gtest/gtest.h>

#include "LinkBench.h"
#include "boardlink/Link.h"
#include "boardlink/frmGPIO.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class GpioTest : public ::testing::Test {
 protected:
  GpioTest() {
    forms.wire(p());
    UsbInit(p());
    UsbOpen(p());
    p().link.KeepLinkOpen = true;
  }
  void TearDown() override { UsbShutdown(p()); }
  Program& p() { return rig.program; }
  const Colours& c() { return rig.program.colours; }
  frmGPIO& gpio() { return EnsureGpioForm(p()); }
  QString box(const char* array, int i) { return gpio().text(arrayName(QString::fromLatin1(array), i)); }
  int lamp(int i) { return gpio().lampColour(arrayName(QStringLiteral("shpGpioWr"), i)); }
  std::vector<Bytes> gpioCommands() { return rig.firmware.commandsOn(1); }

  ScriptedRig rig;
  LinkForms forms;
};

TEST_F(GpioTest, LoadShowsTheShadowAndTicksBothLedBoxesWhilePortCIsZero) {
  p().gpio.GpioShadow = {0x40, 0x3, 0xA, 0x0};
  EXPECT_EQ(gpio().caption(), QStringLiteral("GPIO Control"));
  EXPECT_EQ(box("txtPCHex", 0), QStringLiteral("40"));
  EXPECT_EQ(box("txtPCHex", 2), QStringLiteral("03"));
  EXPECT_EQ(box("txtPCHexData", 0), QStringLiteral("0A"));
  EXPECT_EQ(box("txtPCHexData", 2), QStringLiteral("00"));
  EXPECT_TRUE(gpio().isChecked(QStringLiteral("ChKLedData_0")));
  EXPECT_TRUE(gpio().isChecked(QStringLiteral("ChKLedData_1")));
  EXPECT_EQ(p().gpio.GpioShadow[3], 0);
  EXPECT_EQ(&gpio(), &EnsureGpioForm(p()));  // loaded once
}

TEST_F(GpioTest, LedBoxesSetAndClearTheirPortCDataBits) {
  struct Step {
    int box;
    bool ticked;
    std::uint8_t portC;
    const char* shown;
  };
  const std::vector<Step> steps = {
      {0, true, 0x01, "81"}, {1, true, 0x03, "83"}, {0, false, 0x02, "82"}, {0, false, 0x02, "82"}, {1, false, 0x00, "80"}};
  p().gpio.GpioShadow[3] = 0x80;  // other bits are left alone
  for (const auto& step : steps) {
    gpio().setLedBox(step.box, step.ticked);
    EXPECT_EQ(p().gpio.GpioShadow[3], 0x80 | step.portC);
    EXPECT_EQ(box("txtPCHexData", 2), QString::fromLatin1(step.shown));
    EXPECT_EQ(gpio().isChecked(arrayName(QStringLiteral("ChKLedData"), step.box)), step.ticked);
  }
}

TEST_F(GpioTest, FirstWriteSendsZerosAndFixesThePacketLength) {
  gpio().cmdGPIO_Write_Click();
  ASSERT_EQ(gpioCommands().size(), 1u);
  EXPECT_EQ(gpioCommands()[0], (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(p().tx.GpioPacketLength, 4);
  ASSERT_EQ(rig.firmware.requests.size(), 1u);
  EXPECT_EQ(rig.firmware.requests[0].endpoint, 0x81);
  EXPECT_EQ(rig.firmware.requests[0].length, 25u);

  p().tx.GpioPacketLength = 9;  // nothing else resets it; the next write sets it again
  gpio().cmdGPIO_Write_Click();
  EXPECT_EQ(p().tx.GpioPacketLength, 4);
}

TEST_F(GpioTest, WriteSendsDataBeforeEnablesAndShowsTheReadBack) {
  p().gpio.GpioShadow = {0x40, 0x03, 0x40, 0x02};
  Bytes reply(25, 0xEE);
  reply[0] = 0xC0;  // port B data: LED bit as written, interrupt line high
  reply[1] = 0x01;  // port C data differs
  reply[2] = 0x40;  // port B enables as written
  reply[3] = 0x00;  // port C enables differ
  rig.firmware.replies.push_back(reply);

  gpio().cmdGPIO_Write_Click();
  ASSERT_EQ(gpioCommands().size(), 1u);
  EXPECT_EQ(gpioCommands()[0], (Bytes{0x40, 0x02, 0x40, 0x03}));
  EXPECT_EQ(box("txtPCHexData", 1), QStringLiteral("C0"));
  EXPECT_EQ(box("txtPCHexData", 3), QStringLiteral("01"));
  EXPECT_EQ(box("txtPCHex", 1), QStringLiteral("40"));
  EXPECT_EQ(box("txtPCHex", 3), QStringLiteral("00"));
  EXPECT_EQ(lamp(2), c().ClrOk);
  EXPECT_EQ(lamp(3), c().ClrFail);
  EXPECT_EQ(lamp(4), c().ClrAlt);  // a differing data byte is green, not red
  EXPECT_EQ(lamp(5), c().ClrAlt);
  EXPECT_EQ(p().tx.TxBuf, reply);  // left for the interrupt sampling
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrOk);
  EXPECT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrOk);
}

TEST_F(GpioTest, ShortReplyReadsBackAsZerosAndFailsEveryCompareLamp) {
  p().gpio.GpioShadow = {0x00, 0x00, 0x00, 0x03};
  rig.usb.faults().shortReplyBytes = 2;
  rig.firmware.replies.push_back(Bytes(25, 0x03));
  gpio().cmdGPIO_Write_Click();
  EXPECT_EQ(box("txtPCHexData", 1), QStringLiteral("03"));
  EXPECT_EQ(box("txtPCHexData", 3), QStringLiteral("03"));
  EXPECT_EQ(box("txtPCHex", 1), QStringLiteral("00"));
  EXPECT_EQ(box("txtPCHex", 3), QStringLiteral("00"));
  // Two of 25 bytes: the port C data "matches" only by the zeros of what never arrived.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(lamp(i), c().ClrFail) << i;
  EXPECT_EQ(p().tx.TxBuf.size(), 25u);
}

TEST_F(GpioTest, WriteOpensAndReleasesTheLinkWhenItIsNotKeptOpen) {
  p().link.KeepLinkOpen = false;
  gpio().cmdGPIO_Write_Click();
  EXPECT_EQ(gpioCommands().size(), 1u);
  EXPECT_TRUE(p().tx.UsbTransferOk);
  EXPECT_EQ(p().link.hDriver.load(), 0u);  // released after the last transfer
  EXPECT_FALSE(p().link.UsbLinkReady);
}

}  // namespace
}  // namespace corvane::test
