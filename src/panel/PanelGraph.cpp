#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::cmdScale_Click() {}

void frmLXQ6540::DrawGrid() {}

void frmLXQ6540::DrawGridLabels2() {}

void frmLXQ6540::SaveScreen() {}

void frmLXQ6540::RestoreScreen() {}

}  // namespace corvane
