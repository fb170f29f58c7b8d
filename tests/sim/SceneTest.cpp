// The simulated scene: command-line options, and levels that drift deterministically.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>
#include <cmath>
#include <set>

#include "SimBench.h"
#include "sim/SceneOptions.h"

namespace corvane::test {
namespace {

TEST(SceneOptionsTest, LevelsSeedAndVariationFromTheCommandLine) {
  struct Case {
    QStringList args;
    double lux, infrared, proximity;
    bool vary;
    std::uint32_t seed;
  };
  // Naming a level fixes the scene: --sim-lux 1500 alone gives vary false, and adding --sim-vary
  // to --sim-lux 80 turns the drift back on. A seed alone leaves it on.
  const Case cases[] = {
      {{}, 320, 0.15, 0.35, true, 1},
      {{"--sim-lux", "1500"}, 1500, 0.15, 0.35, false, 1},
      {{"--sim-ir", "0.5", "--sim-prox", "0"}, 320, 0.5, 0.0, false, 1},
      {{"--sim-lux", "80", "--sim-vary"}, 80, 0.15, 0.35, true, 1},
      {{"--sim-seed", "4294967295"}, 320, 0.15, 0.35, true, 4294967295u},
  };
  for (const auto& c : cases) {
    QCommandLineParser parser;
    sim::AddSceneOptions(parser);
    // parse() skips the first entry as the program name, hence "prog", and returns false on an
    // error, where process() would end the test program.
    ASSERT_TRUE(parser.parse(QStringList{"prog"} + c.args)) << parser.errorText().toStdString();
    sim::SimScene scene;
    QString error;
    ASSERT_TRUE(sim::SceneFromOptions(parser, scene, &error)) << error.toStdString();
    EXPECT_EQ(scene.lux, c.lux);
    EXPECT_EQ(scene.infrared, c.infrared);
    EXPECT_EQ(scene.proximity, c.proximity);
    EXPECT_EQ(scene.vary, c.vary) << c.args.join(' ').toStdString();
    EXPECT_EQ(scene.seed, c.seed);
  }
}

TEST(SceneOptionsTest, ValuesOutOfRangeOrNotNumbersAreRefusedWithAMessage) {
  // These all get through parse(), so the refusal has to come from SceneFromOptions. 4294967296 is
  // one more than the largest seed, accepted in the test above.
  const QStringList bad[] = {{"--sim-lux", "bright"}, {"--sim-lux", "-1"},   {"--sim-ir", "1.5"},
                             {"--sim-prox", "nan"},   {"--sim-seed", "-3"}, {"--sim-seed", "4294967296"}};
  for (const auto& args : bad) {
    QCommandLineParser parser;
    sim::AddSceneOptions(parser);
    ASSERT_TRUE(parser.parse(QStringList{"prog"} + args));
    sim::SimScene scene;
    // A marker that none of the arguments contain, so a partly filled scene would show.
    scene.lux = 7;
    QString error;
    EXPECT_FALSE(sim::SceneFromOptions(parser, scene, &error)) << args.join(' ').toStdString();
    EXPECT_TRUE(error.contains(args[0])) << error.toStdString();
    EXPECT_EQ(scene.lux, 7);  // left as it was
  }
}

TEST(SceneLevelsTest, VaryingSceneIsAFunctionOfSeedAndTimeWithinBounds) {
  sim::SimScene s;
  s.vary = true;
  s.seed = 42;
  // The base sits at the top of the range, so upward drift has to be held back to pass the check
  // against 1.0 below.
  s.proximity = 1.0;
  const auto a = sim::SampleScene(s, 12'345'000);
  const auto again = sim::SampleScene(s, 12'345'000);
  EXPECT_EQ(a.lux, again.lux);
  EXPECT_EQ(a.infrared, again.infrared);
  EXPECT_EQ(a.proximity, again.proximity);

  sim::SimScene other = s;
  other.seed = 43;
  EXPECT_NE(sim::SampleScene(other, 12'345'000).lux, a.lux);

  // Start values far outside the expected levels, so the first sample replaces both.
  double lowest = 1e9, highest = -1e9;
  // Times are in microseconds: 480 samples, a quarter of a second apart.
  for (std::int64_t t = 0; t < 120'000'000; t += 250'000) {
    const auto l = sim::SampleScene(s, t);
    lowest = std::min(lowest, l.lux);
    highest = std::max(highest, l.lux);
    EXPECT_GE(l.infrared, 0.0);
    EXPECT_GE(l.proximity, 0.0);
    EXPECT_LE(l.proximity, 1.0);
  }
  // Both limits scale with the base level: for 320 lux the spread must exceed 96 and the peak stay
  // below 448.
  EXPECT_GT(highest - lowest, 0.3 * s.lux);  // the drift is visible over two minutes
  EXPECT_LT(highest, 1.4 * s.lux);

  s.vary = false;
  const auto constant = sim::SampleScene(s, 99'000'000);
  EXPECT_EQ(constant.lux, s.lux);
  EXPECT_EQ(constant.proximity, s.proximity);
}

TEST(SceneLevelsTest, ChipReadingsOfAVaryingSceneRepeatOnTheFakeClock) {
  sim::SimScene s;
  s.vary = true;
  s.seed = 7;
  // Each call builds a new bench, so the clock and the chip start from the same state. Sharing one
  // bench would continue the drift instead of repeating it.
  const auto collect = [&s] {
    SimBench b(s);
    b.writeReg(1, 0x04);  // 12 bits, range 1000
    b.writeReg(0, 0xA0);  // ALS continuous
    std::vector<int> words;
    for (int i = 0; i < 50; ++i) {
      b.clock.advance(118);
      const Bytes word = b.readRegs(2, 2);
      // The low byte comes first: 0x12, 0x34 becomes 0x3412.
      words.push_back(word[0] | word[1] << 8);
    }
    return words;
  };
  const auto first = collect();
  EXPECT_EQ(collect(), first);
  // Constant readings would repeat too, so this shows that the drift reaches the data word.
  EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 10u);
}

}  // namespace
}  // namespace corvane::test
