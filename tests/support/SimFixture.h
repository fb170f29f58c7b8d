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
#include "support/RecordingDialogs.h"
#include "support/ScriptedPump.h"

namespace corvane::test {

struct SimRig {
  explicit SimRig(bool plugged = true, sim::SimScene scene = constantScene())
      : board(clock, scene), usb(clock, board, plugged) {
    program.env.usb = &usb;
    program.env.pump = &pump;
    program.env.clock = &clock;
    program.env.dialogs = &dialogs;
    program.env.ui = &ui;
    program.env.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  }
  // A quiet scene, so tests can predict readings.
  static sim::SimScene constantScene() {
    sim::SimScene s;
    s.vary = false;
    return s;
  }
  // Runs pending UI work (lamp changes and messages handed over by the USB thread).
  void settle() { pump.letEventsRun(); }

  FakeClock clock;
  sim::SimBoard board;
  sim::SimulatedUsbLibrary usb;
  RecordingDialogs dialogs;
  ScriptedPump pump;
  QueuedUiDispatcher ui;
  Program program;
};

}  // namespace corvane::test
