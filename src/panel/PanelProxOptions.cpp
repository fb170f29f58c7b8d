// IR drive (modulation frequency, IRDR source current), the board's external LED and
// the IR sample choice of the externally calculated proximity measurement.
#include "boardlink/frmGPIO.h"
#include "chip/RegisterMap.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::OptMFreq_Click(int index) {
  auto& shadow = p_.tx.RegWriteShadow;
  shadow[1] = regmap::Modulation.with(shadow[1], index == 3 ? 1 : 0);
  letEventsRun();
  showRegisterHex(1);
  writeControlThenOperation();
}

void frmLXQ6540::OptPSrc_Click(int index) {
  // The options run from the strongest current down; index 3, "12.5mA", is code 0.
  const int current = index >= 0 && index <= 2 ? 3 - index : 0;
  auto& shadow = p_.tx.RegWriteShadow;
  shadow[1] = regmap::DriveCurrent.with(shadow[1], current);
  letEventsRun();
  showRegisterHex(1);
  writeControlThenOperation();
}

void frmLXQ6540::OptProxE_Click() {
  for (int k = 0; k < 3; ++k) surface_.setText(arrayName(QStringLiteral("lblIR1"), k), QStringLiteral("------"));
}

// Both port B bytes are replaced whole: the LED owns port B's enables and data.
void frmLXQ6540::ChKLed_Click() {
  auto& shadow = p_.gpio.GpioShadow;
  shadow[2] = surface_.isChecked(QStringLiteral("ChKLed")) ? 0x40 : 0x00;
  shadow[0] = 0x40;
  EnsureGpioForm(p_).cmdGPIO_Write_Click();
}

}  // namespace corvane
