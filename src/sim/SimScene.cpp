/*
 * Computes the light, infrared and proximity levels at a given time from the scene settings alone,
 * with no state kept between calls. One generator, seeded by the scene, fixes the phase of each
 * slow wave; a second, seeded by scene and millisecond, supplies the noise. Equal scenes and times
 * therefore give equal levels.
 */
#include "sim/SimScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>

namespace corvane::sim {
namespace {

// A small counter-based generator (splitmix64): the scene is sampled on every
// conversion, and seeding a large generator each time would cost more than the
// collection pass it serves. The same seed gives the same sequence everywhere.
class Mix {
 public:
  explicit Mix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// A number in [-1, 1).
double Unit(Mix& gen) { return static_cast<double>(gen.next() >> 11) / 4503599627370496.0 - 1.0; }

// A standard normal number (Box-Muller, from two draws).
double Normal(Mix& gen) {
  // The added 1 keeps u1 above zero, where the logarithm would be infinite.
  const double u1 = (static_cast<double>(gen.next() >> 11) + 1.0) / 9007199254740992.0;  // (0, 1]
  const double u2 = static_cast<double>(gen.next() >> 11) / 9007199254740992.0;          // [0, 1)
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double Wave(double timeS, double periodS, double phase) {
  return std::sin(2.0 * std::numbers::pi * timeS / periodS + phase);
}

}  // namespace

double NoiseStandardDeviation(const SimScene& scene) {
  const double amount = std::max(0.0, scene.noiseAmount);
  // An even spread over ±a has standard deviation a / sqrt(3), so 0.03 gives about 0.0173.
  return scene.noiseShape == NoiseShape::Gaussian ? amount : amount / std::sqrt(3.0);
}

SceneLevels SampleScene(const SimScene& scene, std::int64_t timeUs) {
  if (!scene.vary) return {scene.lux, scene.infrared, scene.proximity};

  Mix phases(scene.seed);
  const double luxPhase = Unit(phases) * std::numbers::pi;
  const double irPhase = Unit(phases) * std::numbers::pi;
  const double proxPhase = Unit(phases) * std::numbers::pi;

  // Rounds down for negative times too: -1 us belongs to millisecond -1, where plain division
  // would give 0.
  const std::int64_t ms = timeUs >= 0 ? timeUs / 1000 : -((-timeUs + 999) / 1000);
  Mix noise((static_cast<std::uint64_t>(scene.seed) << 32) ^ (static_cast<std::uint64_t>(ms) * 0xD1B54A32D192ED03ull));
  const double t = static_cast<double>(timeUs) / 1e6;

  const double drift = scene.drift ? 1.0 : 0.0;
  const double amount = scene.noise ? std::max(0.0, scene.noiseAmount) : 0.0;
  const bool gaussian = scene.noiseShape == NoiseShape::Gaussian;
  const auto draw = [&] { return gaussian ? Normal(noise) : Unit(noise); };

  SceneLevels l;
  // The order of the three draws decides which noise each level gets. With drift alone, 320 lux
  // swings between 224 and 416.
  l.lux = scene.lux * (1.0 + drift * 0.30 * Wave(t, 40.0, luxPhase)) * (1.0 + amount * draw());
  l.infrared = scene.infrared * (1.0 + drift * 0.20 * Wave(t, 55.0, irPhase)) * (1.0 + amount * draw());
  // Proximity noise is added, not multiplied, so a target at 0 can still show it; 0.03 gives a
  // scale of 0.01.
  l.proximity = scene.proximity * (1.0 + drift * 0.50 * Wave(t, 15.0, proxPhase)) + amount / 3.0 * draw();
  l.lux = std::max(0.0, l.lux);
  l.infrared = std::max(0.0, l.infrared);
  l.proximity = std::clamp(l.proximity, 0.0, 1.0);
  return l;
}

}  // namespace corvane::sim
