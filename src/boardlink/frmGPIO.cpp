#include "boardlink/frmGPIO.h"

#include "core/Program.h"

namespace corvane {

frmGPIO::frmGPIO(Program& program) : p_(program) {}
void frmGPIO::Form_Load() {}
void frmGPIO::cmdGPIO_Write_Click() {}
void frmGPIO::ChKLedData_Click(int) {}
void frmGPIO::setLedBox(int, bool) {}
bool frmGPIO::hasControl(const QString&) const { return false; }
QString frmGPIO::text(const QString& name) const { return texts_.value(name); }
void frmGPIO::setText(const QString& name, const QString& text) { texts_[name] = text; }
int frmGPIO::lampColour(const QString& name) const { return lamps_.value(name); }
void frmGPIO::setLampColour(const QString& name, int index) { lamps_[name] = index; }
QColor frmGPIO::backColour(const QString&) const { return {}; }
void frmGPIO::setBackColour(const QString&, const QColor&) {}
QColor frmGPIO::foreColour(const QString&) const { return {}; }
void frmGPIO::setForeColour(const QString&, const QColor&) {}
bool frmGPIO::isVisible(const QString&) const { return false; }
void frmGPIO::setVisible(const QString&, bool) {}
bool frmGPIO::isChecked(const QString& name) const { return checks_.value(name); }
void frmGPIO::setChecked(const QString& name, bool checked) { checks_[name] = checked; }

frmGPIO& EnsureGpioForm(Program& p) {
  if (!p.GpioForm) {
    p.GpioForm = std::make_unique<frmGPIO>(p);
    p.GpioForm->Form_Load();
  }
  return *p.GpioForm;
}

}  // namespace corvane
