#pragma once
// The simulated boards of --sim-boards N: N boards of one scene, each with a scene of
// its own, on a bench of their own ("sim-1" ... "sim-N"). Board k's scene is seeded with
// the scene's seed + k - 1, so each board has its own drift and noise and sim-1 has the
// scene's own.
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "sim/SimBoard.h"
#include "sim/SimScene.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::sim {

struct SimBoardSet {
  SimBoardSet(Clock& clock, const SimScene& scene, int count, bool plugged) {
    for (int k = 0; k < count; ++k) {
      SimScene own = scene;
      own.seed = scene.seed + static_cast<std::uint32_t>(k);  // wraps past 4294967295, as a seed may
      boards.push_back(std::make_unique<SimBoard>(clock, own));
      bench.addBoard(*boards.back(), plugged);
    }
  }
  std::vector<SimBoard*> pointers() const {
    std::vector<SimBoard*> out;
    for (const auto& b : boards) out.push_back(b.get());
    return out;
  }

  std::vector<std::unique_ptr<SimBoard>> boards;
  SimBench bench;
};

}  // namespace corvane::sim
