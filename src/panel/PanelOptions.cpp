#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::OptMeasure_Click(int) {}

void frmLXQ6540::OptITime_Click(int) {}

void frmLXQ6540::OptGain_Click(int) {}

void frmLXQ6540::OptIRMode_Click(int) {}

void frmLXQ6540::OptMode_Click() {}

}  // namespace corvane
