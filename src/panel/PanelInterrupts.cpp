#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::cmdReadILimits_Click() {}

void frmLXQ6540::cmdWrtILimits_Click() {}

void frmLXQ6540::optINTP_Click(int) {}

void frmLXQ6540::cmdSampleIIIntr_Click() {}

void frmLXQ6540::cmdSampleInterrupt_Click() {}

void frmLXQ6540::Sample_PortB() {}

}  // namespace corvane
