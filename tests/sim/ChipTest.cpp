// The simulated sensor chip: conversions on the clock, results from the scene and the
// control register, and the interrupt logic, seen through the board's packets.
#include <gtest/gtest.h>

#include <array>

#include "SimBench.h"
#include "chip/RegisterMap.h"

namespace corvane::test {
namespace {

// Control register: scheme, modulation, drive current, resolution and range codes.
std::uint8_t Control(int resolution, int range = 0, int drive = 0, bool modulated = false, int scheme = 0) {
  return static_cast<std::uint8_t>(scheme << 7 | (modulated ? 0x40 : 0) | drive << 4 | resolution << 2 | range);
}

// Runs one conversion of `operation` (register 0 bits 7:5) to the end; the data word.
int OneConversion(SimBench& b, int operation, std::uint8_t control) {
  b.writeReg(1, control);
  b.writeReg(0, static_cast<std::uint8_t>(operation << 5));
  b.clock.advance(100);
  return b.dataWord();
}

TEST(ChipConversionTest, OneTimeResultArrivesAfterTheConversionTimeAndClearsTheOperation) {
  struct Case {
    int resolution;
    int notYetMs;
    int readyMs;
    int count;  // 320 lux on the 1000 lux range
  };
  const Case cases[] = {{0, 89, 90, 20971}, {1, 5, 6, 1310}, {2, 0, 1, 81}, {3, 0, 1, 5}};
  for (const auto& c : cases) {
    SimBench b;
    b.writeReg(1, Control(c.resolution));
    b.writeReg(0, 0x23);  // ALS once, persistence code 3
    b.clock.advance(c.notYetMs);
    EXPECT_EQ(b.dataWord(), 0) << "resolution " << c.resolution;
    EXPECT_EQ(b.board.chipRegister(0), 0x23);
    b.clock.advance(c.readyMs - c.notYetMs);
    EXPECT_EQ(b.dataWord(), c.count) << "resolution " << c.resolution;
    EXPECT_EQ(b.board.chipRegister(0), 0x03);  // operation bits cleared, the rest kept
    EXPECT_EQ(b.readRegs(2, 2), (Bytes{static_cast<std::uint8_t>(c.count & 0xFF), static_cast<std::uint8_t>(c.count >> 8)}));
  }
}

TEST(ChipConversionTest, ContinuousGivesANewResultEveryConversionTime) {
  SimBench b;
  b.writeReg(1, Control(1));
  b.writeReg(0, 0xA0);  // ALS continuous, 5.63 ms per result
  b.clock.advance(6);
  EXPECT_EQ(b.dataWord(), 1310);
  b.board.setScene(QuietScene(640.0));
  b.clock.advance(5);  // 11 ms: the second result is due at 11.26 ms
  EXPECT_EQ(b.dataWord(), 1310);
  b.clock.advance(1);
  EXPECT_EQ(b.dataWord(), 2621);
  EXPECT_EQ(b.board.chipRegister(0), 0xA0);
  b.writeReg(0, 0x00);  // power down keeps the last result
  b.board.setScene(QuietScene(100.0));
  b.clock.advance(100);
  EXPECT_EQ(b.dataWord(), 2621);
}

TEST(ChipConversionTest, AmbientLightCountScalesWithRangeAndResolutionAndClips) {
  struct Case {
    double lux;
    int range;
    int resolution;
    int count;
  };
  const Case cases[] = {
      {320, 0, 0, 20971},   // 320 * 65536 / 1000
      {320, 1, 1, 327},     // 320 * 4096 / 4000
      {12000, 2, 2, 192},   // 12000 * 256 / 16000
      {1000, 0, 0, 65535},  // exactly full scale: largest code
      {5000, 1, 2, 255},    // over range
      {100000, 3, 3, 15},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SimBench b(QuietScene(c.lux));
    EXPECT_EQ(OneConversion(b, 1, Control(c.resolution, c.range)), c.count) << c.lux << " lux";
  }
  SimBench ir(QuietScene(320, 0.15));
  EXPECT_EQ(OneConversion(ir, 2, Control(1)), 614);  // 0.15 of 4096
}

TEST(ChipConversionTest, ProximityRisesWithDriveCurrentAndModulationRejectsAmbientInfrared) {
  SimBench b(QuietScene(320, 0.0, 0.35));
  int previous = -1;
  const int expected[] = {179, 358, 716, 1433};  // 0.35 reflection at 12.5, 25, 50, 100 mA of 4096
  for (int drive = 0; drive < 4; ++drive) {
    const int count = OneConversion(b, 3, Control(1, 0, drive));
    EXPECT_EQ(count, expected[drive]);
    EXPECT_GT(count, previous);
    previous = count;
  }
  SimBench lit(QuietScene(320, 0.15, 0.35));
  const int dc = OneConversion(lit, 3, Control(1, 0, 3, false));
  const int modulated = OneConversion(lit, 3, Control(1, 0, 3, true));
  EXPECT_EQ(dc, 2048);  // (0.35 + 0.15) of 4096
  EXPECT_GT(modulated, 1433);
  EXPECT_LT(modulated, dc);
}

TEST(ChipConversionTest, SchemeOneGivesProximityMinusInfraredInTwosComplement) {
  struct Case {
    double infrared;
    double proximity;
    int resolution;
    int word;
  };
  const Case cases[] = {
      {0.15, 0.05, 1, 4096 - 589},    // 25 - 614
      {0.15, 0.05, 0, 65536 - 9421},  // 409 - 9830
      {0.15, 0.05, 2, 256 - 37},      // 1 - 38
      {0.15, 0.05, 3, 16 - 2},        // 0 - 2
      {1.0, 0.0, 2, 0x80},            // clipped to the most negative value
      {0.0, 1.0, 1, 512},             // 100 % reflection at 12.5 mA: positive
  };
  for (const auto& c : cases) {
    SimBench b(QuietScene(320, c.infrared, c.proximity));
    EXPECT_EQ(OneConversion(b, 3, Control(c.resolution, 0, 0, true, 1)), c.word) << "resolution " << c.resolution;
  }
}

TEST(ChipInterruptTest, PersistenceConsecutiveResultsOutsideTheWindowSetStatusAndPullThePinLow) {
  struct Case {
    int persistence;  // code in register 0 bits 1:0
    int notYetMs;     // 12-bit results arrive every 5.63 ms
    int setMs;
  };
  const Case cases[] = {{0, 5, 6}, {1, 22, 23}, {2, 45, 46}, {3, 90, 91}};
  for (const auto& c : cases) {
    SimBench b;  // ALS result 1310
    b.writeReg(4, 0x00);
    b.writeReg(5, 0x00);
    b.writeReg(6, 0xE8);  // high threshold 1000
    b.writeReg(7, 0x03);
    b.writeReg(1, Control(1));
    b.writeReg(0, static_cast<std::uint8_t>(0xA0 | c.persistence));
    b.clock.advance(c.notYetMs);
    EXPECT_EQ(b.board.chipRegister(0) & 0x04, 0) << "persistence code " << c.persistence;
    EXPECT_EQ(b.portB() & 0x80, 0x80);
    b.clock.advance(c.setMs - c.notYetMs);
    EXPECT_EQ(b.board.chipRegister(0) & 0x04, 0x04) << "persistence code " << c.persistence;
    EXPECT_EQ(b.portB() & 0x80, 0x00);
    EXPECT_EQ(b.portB(0x80, 0x80) & 0x80, 0x80);  // driven high, the pin reads what is driven
    EXPECT_TRUE(b.board.interruptLineLow());
  }
}

TEST(ChipInterruptTest, ReadingRegisterZeroClearsStatusAndLineUntilTheNextResultOutside) {
  SimBench b;
  b.writeReg(6, 0xE8);  // high threshold 1000, ALS result 1310
  b.writeReg(7, 0x03);
  b.writeReg(1, Control(1));
  b.writeReg(0, 0xA0);
  b.clock.advance(6);
  EXPECT_EQ(b.readRegs(0, 1), (Bytes{0xA4}));  // the read still sees the bit
  EXPECT_EQ(b.board.chipRegister(0), 0xA0);
  EXPECT_FALSE(b.board.interruptLineLow());
  EXPECT_EQ(b.portB(), 0xFF);
  EXPECT_EQ(b.portB(0x00, 0x80), 0x7F);  // a driven pin reads what is driven
  b.writeReg(0, 0xA4);                    // writing the bit neither sets nor clears it
  b.clock.advance(5);
  EXPECT_EQ(b.board.chipRegister(0), 0xA0);
  b.clock.advance(1);  // the condition persists: the next result sets it again
  EXPECT_EQ(b.board.chipRegister(0), 0xA4);

  b.board.setScene(QuietScene(200.0));  // 819: inside the window
  b.readRegs(0, 1);
  b.clock.advance(60);
  EXPECT_EQ(b.board.chipRegister(0), 0xA0);
  EXPECT_EQ(b.portB() & 0x80, 0x80);
}

TEST(ChipInterruptTest, SignedResultsCompareWithSignedThresholds) {
  struct Case {
    std::uint16_t low;
    std::uint16_t high;
    bool active;
  };
  // Result -589 at 12 bits in scheme 1.
  const Case cases[] = {{0xFF9C, 0x07FF, true}, {0xFC18, 0x07FF, false}, {0xFC18, 0xFDA8, true}};
  for (const auto& c : cases) {
    SimBench b(QuietScene(320, 0.15, 0.05));
    b.send(2, {0, 0x88, 4, static_cast<std::uint8_t>(c.low), static_cast<std::uint8_t>(c.low >> 8),
               static_cast<std::uint8_t>(c.high), static_cast<std::uint8_t>(c.high >> 8)});
    OneConversion(b, 3, Control(1, 0, 0, true, 1));
    EXPECT_EQ(b.board.interruptLineLow(), c.active) << std::hex << c.low << " " << c.high;
  }
}

TEST(RegisterMapTest, FieldsTileEveryRegisterWithoutOverlap) {
  std::array<unsigned, regmap::kRegisterCount> used{};
  for (const auto& f : regmap::kFields) {
    ASSERT_LT(f.reg, regmap::kRegisterCount) << f.name;
    EXPECT_EQ(used[static_cast<std::size_t>(f.reg)] & f.mask(), 0u) << f.name;
    used[static_cast<std::size_t>(f.reg)] |= f.mask();
    EXPECT_EQ(f.get(f.with(0x00, (1 << f.width) - 1)), (1 << f.width) - 1) << f.name;
    EXPECT_EQ(f.with(0xFF, 0), static_cast<std::uint8_t>(~f.mask())) << f.name;
  }
  for (unsigned bits : used) EXPECT_EQ(bits, 0xFFu);
}

}  // namespace
}  // namespace corvane::test
