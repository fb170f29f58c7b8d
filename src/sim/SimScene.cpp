#include "sim/SimScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace corvane::sim {
namespace {

// A number in [-1, 1) from the generator, without a distribution object so the
// sequence is the same on every standard library.
double Unit(std::mt19937& gen) { return static_cast<double>(gen()) / 2147483648.0 - 1.0; }

double Wave(double timeS, double periodS, double phase) {
  return std::sin(2.0 * std::numbers::pi * timeS / periodS + phase);
}

}  // namespace

SceneLevels SampleScene(const SimScene& scene, std::int64_t timeUs) {
  if (!scene.vary) return {scene.lux, scene.infrared, scene.proximity};

  std::mt19937 phases(scene.seed);
  const double luxPhase = Unit(phases) * std::numbers::pi;
  const double irPhase = Unit(phases) * std::numbers::pi;
  const double proxPhase = Unit(phases) * std::numbers::pi;

  const std::int64_t ms = timeUs >= 0 ? timeUs / 1000 : -((-timeUs + 999) / 1000);
  std::mt19937 noise(scene.seed ^ (static_cast<std::uint32_t>(ms) * 0x9E3779B9u) ^
                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) >> 32));
  const double t = static_cast<double>(timeUs) / 1e6;

  const double drift = scene.drift ? 1.0 : 0.0;
  const double amount = scene.noise ? std::max(0.0, scene.noiseAmount) : 0.0;

  SceneLevels l;
  l.lux = scene.lux * (1.0 + drift * 0.30 * Wave(t, 40.0, luxPhase)) * (1.0 + amount * Unit(noise));
  l.infrared = scene.infrared * (1.0 + drift * 0.20 * Wave(t, 55.0, irPhase)) * (1.0 + amount * Unit(noise));
  l.proximity = scene.proximity * (1.0 + drift * 0.50 * Wave(t, 15.0, proxPhase)) + amount / 3.0 * Unit(noise);
  l.lux = std::max(0.0, l.lux);
  l.infrared = std::max(0.0, l.infrared);
  l.proximity = std::clamp(l.proximity, 0.0, 1.0);
  return l;
}

}  // namespace corvane::sim
