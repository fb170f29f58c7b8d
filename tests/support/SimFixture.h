#pragma once
// A fresh Program wired to the simulated board, the fake clock, the recording dialog
// service and the scripted pump. The board starts plugged in; the library is not
// initialised until a test calls UsbInit (or a form's load does).
#include <gtest/gtest.h>

#include <memory>

#include "core/Clock.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"
#include "support/FakeSurface.h"
#include "support/TestServices.h"

namespace corvane::test {

struct SimRig : TestServices {
  explicit SimRig(bool plugged = true, sim::SimScene scene = constantScene())
      : board(clock, scene), usb(clock, board, plugged) {
    wire(program, usb, clock);
  }
  // A quiet scene, so tests can predict readings.
  static sim::SimScene constantScene() {
    sim::SimScene s;
    s.vary = false;
    return s;
  }
  FakeClock clock;
  sim::SimBoard board;
  sim::SimulatedUsbLibrary usb;
  Program program;
};

}  // namespace corvane::test
