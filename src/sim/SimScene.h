#pragma once
// What the simulated sensor sees: light level, infrared level and a proximity target,
// constant or slowly varying with noise. The variation is a pure function of clock
// time and seed, so runs under the fake clock repeat exactly.
#include <cstdint>

namespace corvane::sim {

// How the noise is drawn: evenly within ±noiseAmount (the slow variation's noise), or
// Gaussian with noiseAmount as its standard deviation.
enum class NoiseShape : std::uint8_t { Uniform, Gaussian };

// Levels are constant unless `vary` is set, in which case they drift slowly (`drift`)
// and carry noise (`noise`, of `noiseAmount`, shaped by `noiseShape`) from a generator
// seeded by `seed`.
struct SimScene {
  double lux = 320.0;          // ambient light
  double infrared = 0.15;      // infrared level, fraction of the infrared full scale
  double proximity = 0.35;     // target reflection, 0 (nothing) .. 1 (mirror close by)
  bool vary = true;
  bool drift = true;           // with `vary`: the slow variation
  bool noise = true;           // with `vary`: the noise
  double noiseAmount = 0.03;   // noise as a fraction of each level (proximity: a third of it, absolute)
  NoiseShape noiseShape = NoiseShape::Uniform;
  std::uint32_t seed = 1;
};

// The noise's standard deviation, while it is on, as a fraction of each level:
// noiseAmount for Gaussian noise, noiseAmount / sqrt(3) for uniform noise.
double NoiseStandardDeviation(const SimScene& scene);

// The levels at one moment.
struct SceneLevels {
  double lux = 0;
  double infrared = 0;
  double proximity = 0;
};

// Constant scene: the levels as set. Varying scene: each level follows a slow sine
// (tens of seconds per period, phase from the seed) when drifting, plus noise drawn
// per millisecond when noisy; lux and infrared stay >= 0, proximity within 0..1.
SceneLevels SampleScene(const SimScene& scene, std::int64_t timeUs);

}  // namespace corvane::sim
