#pragma once
// The services every test Program gets: the recording dialog service, the scripted
// event pump and the UI hand-off, wired into a Program beside its USB library and clock.
#include "core/Clock.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "support/RecordingDialogs.h"
#include "support/ScriptedPump.h"

namespace corvane::test {

struct TestServices {
  void wire(Program& program, UsbLibrary& usb, Clock& clock) {
    program.env.usb = &usb;
    program.env.pump = &pump;
    program.env.clock = &clock;
    program.env.dialogs = &dialogs;
    program.env.ui = &ui;
    program.env.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  }
  // Runs pending UI work (lamp changes and messages handed over by the USB thread).
  void settle() { pump.letEventsRun(); }

  RecordingDialogs dialogs;
  ScriptedPump pump;
  QueuedUiDispatcher ui;
};

}  // namespace corvane::test
