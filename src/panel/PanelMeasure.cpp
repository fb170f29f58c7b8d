// Single readings: "Read ADC " and the proximity-infrared measurement.
#include <QAbstractButton>
#include <QPointer>

#include "measure/SingleReadings.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::cmdRead_ADC_Click() { ReadAdcRegisters(p_, surface_); }

void frmLXQ6540::cmdProx_IR_Click() {
  // Disabled during its own run, so it cannot start itself again.
  const QPointer<QAbstractButton> button = surface_.find<QAbstractButton>(QStringLiteral("cmdProx_IR"));
  if (button) button->setEnabled(false);
  MeasureProxIr(p_, surface_);
  if (button) button->setEnabled(true);
}

void frmLXQ6540::cmdProx_IR_GotFocus() { surface_.setVisible(QStringLiteral("Frame9"), true); }

}  // namespace corvane
