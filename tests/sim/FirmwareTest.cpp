// The board's sensor and GPIO packets and their replies.
#include <gtest/gtest.h>

#include "SimBench.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::test {
namespace {

// Registers 4..8 hold recognisable values; the data word is 0x3412.
void Preset(SimBench& b) {
  b.board.setChipRegister(2, 0x12);
  b.board.setChipRegister(3, 0x34);
  for (int i = 4; i <= 8; ++i) b.board.setChipRegister(i, static_cast<std::uint8_t>(0xA0 + i));
}

TEST(SensorPacketTest, ReadFormRepliesWithCountAndDataPaddedToTheRequest) {
  struct Case {
    Bytes packet;
    std::size_t replyLength;
    Bytes reply;
  };
  const Case cases[] = {
      {{1, 0x89, 4}, 6, {1, 0xA4, 0, 0, 0, 0}},        // register read
      {{2, 0x89, 2}, 3, {2, 0x12, 0x34}},              // data-word read, low byte first
      {{2, 0x89, 2}, 5, {2, 0x12, 0x34, 0, 0}},        // single reading
      {{4, 0x89, 6}, 5, {4, 0xA6, 0xA7, 0xA8, 0x00}},  // pointer runs past register 8: zeros
      {{2, 0x89, 0x20}, 3, {2, 0, 0}},                 // no register there
      {{3, 0x89, 4}, 2, {3, 0xA4}},                    // a shorter request gets the first bytes
  };
  for (const auto& c : cases) {
    SimBench b;
    Preset(b);
    b.send(2, c.packet);
    EXPECT_EQ(b.take(0x82, c.replyLength), c.reply) << "packet at register " << int(c.packet[2]);
  }
}

TEST(SensorPacketTest, ReadWithoutRegisterByteContinuesFromThePointer) {
  SimBench b;
  Preset(b);
  EXPECT_EQ(b.readRegs(4, 2), (Bytes{0xA4, 0xA5}));
  b.send(2, {2, 0x89});
  EXPECT_EQ(b.take(0x82, 3), (Bytes{2, 0xA6, 0xA7}));
}

TEST(SensorPacketTest, WriteFormWritesEveryByteFromThePointerOn) {
  SimBench b;
  Preset(b);
  b.send(2, {0, 0x88, 4, 0x5A});  // register-row write: count byte 0
  EXPECT_EQ(b.take(0x82, 6), (Bytes{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.board.chipRegister(4), 0x5A);

  b.send(2, {3, 0x88, 6, 0x11, 0x22});  // script write, k = 1, m = 2: good status k + m + 1
  EXPECT_EQ(b.take(0x82, 5), (Bytes{4, 0, 0, 0, 0}));
  EXPECT_EQ(b.board.chipRegister(6), 0x11);
  EXPECT_EQ(b.board.chipRegister(7), 0x22);
}

TEST(SensorPacketTest, DataWordAndAddressesAboveEightIgnoreWrites) {
  SimBench b;
  Preset(b);
  b.send(2, {0, 0x88, 2, 0x55, 0x66, 0x77});  // 2 and 3 are read-only, then 4 takes 0x77
  b.send(2, {0, 0x88, 8, 0x01, 0x02, 0x03});  // 8 takes 0x01; 9 and 10 do not exist
  EXPECT_EQ(b.readRegs(2, 3), (Bytes{0x12, 0x34, 0x77}));
  EXPECT_EQ(b.readRegs(8, 3), (Bytes{0x01, 0x00, 0x00}));
}

TEST(SensorPacketTest, NoDeviceAtTheAddressGivesStatusZeroAndZeroData) {
  struct Case {
    std::uint8_t chipAddress;
    bool present;
    Bytes packet;
  };
  const Case cases[] = {
      {0x88, true, {1, 0x8B, 4}},         // read at another address
      {0x88, true, {0, 0x8A, 4, 0x99}},   // write at another address
      {0x88, false, {1, 0x89, 4}},        // chip missing
      {0x88, false, {0, 0x88, 4, 0x99}},  //
      {0x90, true, {1, 0x89, 4}},         // chip moved away from the usual address
      {0x88, true, {1}},                  // packet without an address
  };
  for (const auto& c : cases) {
    SimBench b;
    Preset(b);
    b.board.setChipAddress(c.chipAddress);
    b.board.setChipPresent(c.present);
    b.send(2, c.packet);
    EXPECT_EQ(b.take(0x82, 4), (Bytes{0, 0, 0, 0})) << int(c.chipAddress) << " " << c.present;
    EXPECT_EQ(b.board.chipRegister(4), 0xA4);
  }
  SimBench moved;
  Preset(moved);
  moved.board.setChipAddress(0x90);
  moved.send(2, {1, 0x91, 4});
  EXPECT_EQ(moved.take(0x82, 2), (Bytes{1, 0xA4}));
}

TEST(SensorPacketTest, ReplyIsTakenOnceAndReplacedByTheNextCommand) {
  SimBench b;
  Preset(b);
  EXPECT_EQ(b.take(0x82, 6), std::nullopt);  // nothing sent yet
  b.send(2, {1, 0x89, 4});
  b.send(2, {1, 0x89, 5});
  EXPECT_EQ(b.take(0x81, 25), std::nullopt);  // the sensor reply is not the GPIO reply
  EXPECT_EQ(b.take(0x82, 2), (Bytes{1, 0xA5}));
  EXPECT_EQ(b.take(0x82, 2), std::nullopt);
}

TEST(SensorPacketTest, InWithNothingPendingTimesOutAfterTheTransferTimeOut) {
  FakeClock clock;
  sim::SimBoard board(clock, QuietScene());
  sim::SimulatedUsbLibrary usb(clock, board);
  UsbHandle device = 0;
  UsbHandle driver = 0;
  UsbEventTable events;
  events.attach = [&device](UsbHandle d) {
    device = d;
    return true;
  };
  ASSERT_EQ(usb.Init(&driver, UsbMatch{CORVANE_DEFAULT_VENDOR_ID, kBoardProductId, {}}, events), usbstatus::Success);
  ASSERT_NE(device, 0u);
  ASSERT_EQ(usb.SetInterface(device, 0, 0), usbstatus::Success);

  std::uint8_t buffer[6] = {};
  std::uint32_t done = 0;
  EXPECT_EQ(usb.Transfer(device, kPipeSensorIn, true, buffer, 6, &done, 1000), usbstatus::Timeout);
  EXPECT_EQ(clock.nowMs(), 1000);

  std::uint8_t command[] = {1, 0x89, 6};
  ASSERT_EQ(usb.Transfer(device, kPipeSensorOut, false, command, 3, &done, 1000), usbstatus::Success);
  EXPECT_EQ(usb.Transfer(device, kPipeSensorIn, true, buffer, 6, &done, 1000), usbstatus::Success);
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 0xFF);  // power-on high threshold
  usb.Uninit(driver);
}

TEST(CommandLogTest, KeepsOnlyTheLatestPacketsOfEachPipeInOrder) {
  SimBench b;
  const std::size_t limit = sim::SimBoard::kCommandLogLimit;
  const std::size_t sent = limit + 10;
  for (std::size_t i = 0; i < sent; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const auto hi = static_cast<std::uint8_t>(i >> 8);
    b.send(2, {0, 0x88, hi, n});
    b.send(1, {n, hi, 0, 0});
  }
  const auto sensor = b.board.sensorCommands();
  const auto gpio = b.board.gpioCommands();
  ASSERT_EQ(sensor.size(), limit);
  ASSERT_EQ(gpio.size(), limit);
  EXPECT_EQ(sensor.front(), (Bytes{0, 0x88, 0, 10}));  // the ten oldest are gone
  EXPECT_EQ(sensor.back(), (Bytes{0, 0x88, static_cast<std::uint8_t>((sent - 1) >> 8),
                                  static_cast<std::uint8_t>(sent - 1)}));
  EXPECT_EQ(gpio.front(), (Bytes{10, 0, 0, 0}));
  b.board.clearCommandLog();
  b.send(2, {1, 0x89, 0});
  EXPECT_EQ(b.board.sensorCommands(), std::vector<Bytes>{(Bytes{1, 0x89, 0})});
}

TEST(GpioPacketTest, DrivenPinsReadBackWhatIsDrivenUndrivenPinsReadHigh) {
  struct Case {
    Bytes packet;  // port B data, port C data, port B enables, port C enables
    Bytes reply;   // first four reply bytes
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00}},
      {{0x40, 0x00, 0x40, 0x00}, {0xFF, 0xFF, 0x40, 0x00}},  // LED on
      {{0x00, 0x00, 0x40, 0x00}, {0xBF, 0xFF, 0x40, 0x00}},  // LED off
      {{0x00, 0x01, 0x00, 0x03}, {0xFF, 0xFD, 0x00, 0x03}},  // red on, green off
      {{0x80, 0x5A, 0xFF, 0xF0}, {0x80, 0x5F, 0xFF, 0xF0}},  // every port B pin driven
  };
  for (const auto& c : cases) {
    SimBench b;
    b.send(1, c.packet);
    const auto reply = b.take(0x81, 25);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), 25u);
    EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 4), c.reply);
    EXPECT_EQ(Bytes(reply->begin() + 4, reply->end()), Bytes(21, 0));
    EXPECT_EQ(b.take(0x81, 25), std::nullopt);
  }
}

}  // namespace
}  // namespace corvane::test
