// The "Simulated Board" window with several boards on the bench: it names the board the
// program uses in its title and its controls act on that board alone.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>

#include "core/Clock.h"
#include "sim/SimBoardControl.h"
#include "sim/SimBoardSet.h"
#include "simwindow/frmSimBoard.h"

namespace corvane::test {
namespace {

sim::SimScene quiet() {
  sim::SimScene s;
  s.vary = false;
  s.lux = 100.0;
  return s;
}

// A library that takes a board as the link does, without the rest of a program.
struct Taker {
  Taker(Clock& clock, sim::SimBench& bench) : usb(clock, bench) {
    UsbEventTable events;
    events.attach = [this](UsbHandle h) { return usb.SetInterface(h, 0, 0) == usbstatus::Success; };
    UsbMatch match;
    match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    usb.Init(&driver, match, events);
  }
  ~Taker() { usb.Uninit(driver); }
  sim::SimulatedUsbLibrary usb;
  UsbHandle driver = 0;
};

TEST(SimBoardWindowBenchTest, TitleNamesTheBoardInUseAndTheSceneMovesOnlyThatBoard) {
  FakeClock clock;
  sim::SimBoardSet set(clock, quiet(), 3, true);
  Taker first(clock, set.bench);
  Taker second(clock, set.bench);
  ASSERT_EQ(second.usb.boardInUse(), 1);

  sim::SimBoardControl control(set.pointers(), second.usb);
  frmSimBoard window(control);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Simulated Board - sim-2"));
  auto* lux = window.ui().find<QDoubleSpinBox>(QStringLiteral("txtLux"));
  ASSERT_NE(lux, nullptr);
  lux->setValue(777.0);
  EXPECT_DOUBLE_EQ(set.boards[1]->scene().lux, 777.0);
  EXPECT_DOUBLE_EQ(set.boards[0]->scene().lux, 100.0);
  EXPECT_DOUBLE_EQ(set.boards[2]->scene().lux, 100.0);
}

TEST(SimBoardWindowBenchTest, OneBoardKeepsThePlainTitle) {
  FakeClock clock;
  sim::SimBoardSet set(clock, quiet(), 1, true);
  Taker only(clock, set.bench);
  sim::SimBoardControl control(set.pointers(), only.usb);
  frmSimBoard window(control);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Simulated Board"));
}

}  // namespace
}  // namespace corvane::test
