#pragma once
// The sensor panel on the simulated board, as the chip-type choice leaves it, with the
// board's live control beside it: the rig the "Simulated Board" window works on.
#include <cstdint>

#include "boardlink/Transfers.h"
#include "panel/PanelFixture.h"
#include "sim/SimBoardControl.h"

namespace corvane::test {

inline const QString kDetachMessage =
    QStringLiteral("Device has been disconnected, reconnect and re-initialize all registers");

struct SimControlRig {
  SimControlRig() : control(panel.rig.board, panel.rig.usb) {}

  Program& p() { return panel.p(); }
  int lamp(const char* name) { return panel.ui().lampColour(QString::fromLatin1(name)); }

  // Register 1 = 04 (12 bits, range 1000), then ALS continuous, through the register table.
  void startAlsContinuous() {
    panel.typeAndEnter(QStringLiteral("txtRegHex_1"), QStringLiteral("04"));
    panel.typeAndEnter(QStringLiteral("txtRegHex_0"), QStringLiteral("A0"));
  }
  // Lets one 12-bit conversion (5.63 ms) finish.
  void waitOneConversion() { panel.rig.clock.advance(6); }
  std::int32_t readCount() {
    std::int32_t count = -1;
    ReadAdcWord(p(), count);
    return count;
  }

  PanelRig panel;
  sim::SimBoardControl control;
};

}  // namespace corvane::test
