#pragma once
// Live control of the running simulated board, for the "Simulated Board" window: the
// scene under the user's hand, plug and unplug, faults on demand, and the chip's state
// for display. Called on the user-interface thread while the program transfers; every
// change goes to the board under the board's and the USB side's own locks, and plug
// and unplug run their notifications on the USB side's notification thread, exactly
// as a real board's arrival and removal would. The program's logic sees none of this
// except through the USB library interface.
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimBoard.h"
#include "sim/SimScene.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::sim {

// The lux slider: position 0 is darkness, positions 1 .. kLuxSliderTop climb
// logarithmically from kLuxSliderLow to kLuxSliderHigh, beyond the top range.
inline constexpr int kLuxSliderTop = 1000;
inline constexpr double kLuxSliderLow = 0.1;
inline constexpr double kLuxSliderHigh = 100000.0;
double LuxAtSliderPosition(int position);
// The nearest position for a level; levels above the slider's top sit at the top.
int SliderPositionForLux(double lux);

// What the scene does over time, as the window shows it.
bool SlowVariationOn(const SimScene& scene);
bool NoiseOn(const SimScene& scene);

// The named fields of one register with their values: "Operation 5, TimingMode 0, ...".
QString RegisterFieldsText(int reg, std::uint8_t value);

class SimBoardControl {
 public:
  SimBoardControl(SimBoard& board, SimulatedUsbLibrary& usb) : boards_{&board}, usb_(usb) {}
  // The boards of the library's bench, by bench index: the window acts on the board the
  // program uses (or used last).
  SimBoardControl(std::vector<SimBoard*> boards, SimulatedUsbLibrary& usb) : boards_(std::move(boards)), usb_(usb) {}

  // The path of the board under control ("sim-2").
  std::string boardPath() const { return usb_.bench().path(index()); }
  bool severalBoards() const { return usb_.bench().boardCount() > 1; }

  SimScene scene() const { return board().scene(); }
  // Conversions finished before the change keep the old levels; the next one sees the new.
  void setLux(double lux);
  void setInfrared(double level);
  void setProximity(double reflection);
  // Gaussian noise with `amount` as its standard deviation, a fraction of each level.
  void setNoise(bool on, double amount);
  void setSlowVariation(bool on);

  bool plugged() const { return usb_.plugged(); }
  // Both return once the program's attach or detach handler has returned. A board
  // pulled out loses its power: it comes back with the chip at its power-on state.
  void plug() { usb_.plug(); }
  void unplug();

  // Faults. The chip not answering gives status 0 in every sensor reply; withheld
  // replies end each IN transfer with a time-out; latency slows every transfer; a
  // short reply delivers at most `bytes` bytes (-1: whole replies).
  bool chipAnswers() const { return board().chipPresent(); }
  void setChipAnswers(bool answers) { board().setChipPresent(answers); }
  UsbFaults faults() const { return usb_.currentFaults(); }
  void setRepliesWithheld(bool withheld);
  void setLatencyMs(int ms);
  void setShortReply(int bytes);

  ChipSnapshot chip() { return board().chipSnapshot(); }

 private:
  template <typename Change>
  void changeScene(Change change);

  int index() const;
  SimBoard& board() const { return *boards_[static_cast<std::size_t>(index())]; }

  std::vector<SimBoard*> boards_;
  SimulatedUsbLibrary& usb_;
};

}  // namespace corvane::sim
