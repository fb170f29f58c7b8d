// The simulated scene: command-line options, and levels that drift deterministically.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>
#include <cmath>
#include <array>
#include <set>
#include <vector>

#include "SimBench.h"
#include "sim/SceneOptions.h"
#include "sim/SimBoardSet.h"

namespace corvane::test {
namespace {

// Rows that stop after the seed take the defaults of the last three fields: drift on, noise 0.03,
// uniform shape. Each row gets a new parser and scene, so nothing carries over from the row
// before.
TEST(SceneOptionsTest, LevelsSeedAndVariationFromTheCommandLine) {
  struct Case {
    QStringList args;
    double lux, infrared, proximity;
    bool vary;
    std::uint32_t seed;
    bool drift = true;
    double noise = 0.03;
    sim::NoiseShape shape = sim::NoiseShape::Uniform;
  };
  // Naming a level holds the scene constant unless --sim-vary is given too, while a seed alone
  // leaves it varying. --sim-noise keeps vary on but drops the drift, and its percentage becomes a
  // share: 2 gives 0.02.
  const Case cases[] = {
      {{}, 320, 0.15, 0.35, true, 1},
      {{"--sim-lux", "1500"}, 1500, 0.15, 0.35, false, 1},
      {{"--sim-ir", "0.5", "--sim-prox", "0"}, 320, 0.5, 0.0, false, 1},
      {{"--sim-lux", "80", "--sim-vary"}, 80, 0.15, 0.35, true, 1},
      {{"--sim-seed", "4294967295"}, 320, 0.15, 0.35, true, 4294967295u},
      // Noise only, Gaussian with that standard deviation; with --sim-vary the drift too.
      {{"--sim-lux", "500", "--sim-noise", "2"}, 500, 0.15, 0.35, true, 1, false, 0.02, sim::NoiseShape::Gaussian},
      {{"--sim-noise", "0"}, 320, 0.15, 0.35, true, 1, false, 0.0, sim::NoiseShape::Gaussian},
      {{"--sim-noise", "100", "--sim-vary", "--sim-seed", "7"}, 320, 0.15, 0.35, true, 7, true, 1.0,
       sim::NoiseShape::Gaussian},
  };
  for (const auto& c : cases) {
    QCommandLineParser parser;
    sim::AddSceneOptions(parser);
    ASSERT_TRUE(parser.parse(QStringList{"prog"} + c.args)) << parser.errorText().toStdString();
    sim::SimScene scene;
    QString error;
    ASSERT_TRUE(sim::SceneFromOptions(parser, scene, &error)) << error.toStdString();
    EXPECT_EQ(scene.lux, c.lux);
    EXPECT_EQ(scene.infrared, c.infrared);
    EXPECT_EQ(scene.proximity, c.proximity);
    EXPECT_EQ(scene.vary, c.vary) << c.args.join(' ').toStdString();
    EXPECT_EQ(scene.seed, c.seed);
    // The rows of a constant scene carry only default noise fields, which say nothing about it, so
    // they are not compared.
    if (!scene.vary) continue;
    EXPECT_EQ(scene.drift, c.drift) << c.args.join(' ').toStdString();
    EXPECT_TRUE(scene.noise);
    EXPECT_DOUBLE_EQ(scene.noiseAmount, c.noise);
    EXPECT_EQ(scene.noiseShape, c.shape);
  }
}

TEST(SceneOptionsTest, ValuesOutOfRangeOrNotNumbersAreRefusedWithAMessage) {
  // Several values sit just past a limit: 4294967296 is one more than 32 bits hold, and 101
  // follows the 100 accepted above. A nan compares false with both bounds, so a check of the form
  // v < 0 || v > 1 would let it through.
  const QStringList bad[] = {{"--sim-lux", "bright"}, {"--sim-lux", "-1"},    {"--sim-ir", "1.5"},
                             {"--sim-prox", "nan"},   {"--sim-seed", "-3"},  {"--sim-seed", "4294967296"},
                             {"--sim-noise", "-1"},   {"--sim-noise", "101"}, {"--sim-noise", "much"}};
  for (const auto& args : bad) {
    QCommandLineParser parser;
    sim::AddSceneOptions(parser);
    // Parsing succeeds even for these values because the parser keeps them as text; the refusal
    // has to come from SceneFromOptions.
    ASSERT_TRUE(parser.parse(QStringList{"prog"} + args));
    sim::SimScene scene;
    // 7 differs from the 320 of an empty command line, so a scene reset to defaults on failure
    // would show up as well.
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
  // Starting at the upper limit makes the bound of 1.0 checked below matter, since upward
  // variation would cross it.
  s.proximity = 1.0;
  // Times are in microseconds, so this is 12.345 s into the scene.
  const auto a = sim::SampleScene(s, 12'345'000);
  const auto again = sim::SampleScene(s, 12'345'000);
  EXPECT_EQ(a.lux, again.lux);
  EXPECT_EQ(a.infrared, again.infrared);
  EXPECT_EQ(a.proximity, again.proximity);

  sim::SimScene other = s;
  other.seed = 43;
  EXPECT_NE(sim::SampleScene(other, 12'345'000).lux, a.lux);

  double lowest = 1e9, highest = -1e9;
  // Two minutes in quarter-second steps, 480 samples.
  for (std::int64_t t = 0; t < 120'000'000; t += 250'000) {
    const auto l = sim::SampleScene(s, t);
    lowest = std::min(lowest, l.lux);
    highest = std::max(highest, l.lux);
    EXPECT_GE(l.infrared, 0.0);
    EXPECT_GE(l.proximity, 0.0);
    EXPECT_LE(l.proximity, 1.0);
  }
  // Even noise of ±3 % spans only about 6 % of the level, so a spread above 30 % needs the drift.
  // At 320 lux the spread must exceed 96 lux and the peak stay below 448.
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
  // Each call builds its own bench and clock, so the second run starts from the same state and
  // time as the first.
  const auto collect = [&s] {
    SimBench b(s);
    b.writeReg(1, 0x04);  // 12 bits, range 1000
    b.writeReg(0, 0xA0);  // ALS continuous
    std::vector<int> words;
    for (int i = 0; i < 50; ++i) {
      b.clock.advance(118);
      const Bytes word = b.readRegs(2, 2);
      // Low byte first: 0x12 and 0x34 give 0x3412, as the shift binds tighter than the or.
      words.push_back(word[0] | word[1] << 8);
    }
    return words;
  };
  const auto first = collect();
  EXPECT_EQ(collect(), first);
  // Without this, a reading stuck at one value would pass the comparison above.
  EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 10u);
}

// The noise of --sim-noise is Gaussian, its standard deviation the given share of the
// level; the varying scene's noise keeps its even spread within ±noiseAmount.
TEST(SceneLevelsTest, NoiseShapes) {
  sim::SimScene gaussian;
  gaussian.lux = 500;
  gaussian.drift = false;
  gaussian.noiseAmount = 0.02;
  gaussian.noiseShape = sim::NoiseShape::Gaussian;
  sim::SimScene uniform = gaussian;
  uniform.noiseShape = sim::NoiseShape::Uniform;
  uniform.noiseAmount = 0.03;
  const auto moments = [](const sim::SimScene& scene) {
    double sum = 0, squares = 0, low = 1e12, high = -1e12;
    const int n = 100000;
    for (int ms = 0; ms < n; ++ms) {
      const double lux = sim::SampleScene(scene, ms * 1000LL).lux;
      sum += lux;
      squares += lux * lux;
      low = std::min(low, lux);
      high = std::max(high, lux);
    }
    const double mean = sum / n;
    // Sample standard deviation from the running sums, with n - 1 as divisor.
    return std::array<double, 4>{mean, std::sqrt((squares - n * mean * mean) / (n - 1)), low, high};
  };
  const auto g = moments(gaussian);
  // The mean of 100000 draws with deviation 10 has a standard error of about 0.03, so 0.2 leaves
  // ample room.
  EXPECT_NEAR(g[0], 500, 0.2);
  EXPECT_NEAR(g[1], 10, 0.2);  // 2 % of 500 lux
  EXPECT_LT(g[2], 500 - 3.5 * 10) << "a Gaussian reaches past 3.5 SD in 100000 draws";
  // The result is a share of the level, not lux: 0.02 here, where the measured deviation is 10.
  EXPECT_DOUBLE_EQ(sim::NoiseStandardDeviation(gaussian), 0.02);
  const auto u = moments(uniform);
  // 3 % of 500 is a half-width of 15, and an even spread of that half-width has a deviation of 15
  // / √3, about 8.66 lux.
  EXPECT_NEAR(u[1], 15 / std::sqrt(3.0), 0.2);
  EXPECT_GE(u[2], 485);
  EXPECT_LT(u[3], 515);
  EXPECT_DOUBLE_EQ(sim::NoiseStandardDeviation(uniform), 0.03 / std::sqrt(3.0));
}

// --sim-boards: board k's scene is seeded with the seed + k - 1, so three boards give
// three sequences and the first is the single board's.
TEST(SceneLevelsTest, EachSimulatedBoardHasItsOwnSeed) {
  FakeClock clock;
  sim::SimScene scene;
  scene.seed = 7;
  sim::SimBoardSet set(clock, scene, 3, true);
  std::set<std::vector<double>> sequences;
  for (int k = 0; k < 3; ++k) {
    const sim::SimScene own = set.boards[static_cast<std::size_t>(k)]->scene();
    EXPECT_EQ(own.seed, 7u + static_cast<std::uint32_t>(k));
    std::vector<double> lux;
    for (int ms = 0; ms < 50; ++ms) lux.push_back(sim::SampleScene(own, ms * 1000LL).lux);
    if (k == 0) {
      for (int ms = 0; ms < 50; ++ms) EXPECT_EQ(lux[static_cast<std::size_t>(ms)], sim::SampleScene(scene, ms * 1000LL).lux);
    }
    // Equal sequences would collapse into one entry, so a size of three proves that they all
    // differ.
    sequences.insert(lux);
  }
  EXPECT_EQ(sequences.size(), 3u);
  // The second board's seed is the largest 32-bit value plus one, which wraps to 0.
  scene.seed = 4294967295u;
  sim::SimBoardSet wrapped(clock, scene, 2, true);
  EXPECT_EQ(wrapped.boards[1]->scene().seed, 0u);
}

}  // namespace
}  // namespace corvane::test
