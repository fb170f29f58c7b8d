#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::OptMFreq_Click(int) {}

void frmLXQ6540::OptPSrc_Click(int) {}

void frmLXQ6540::OptProxE_Click() {}

void frmLXQ6540::ChKLed_Click() {}

}  // namespace corvane
