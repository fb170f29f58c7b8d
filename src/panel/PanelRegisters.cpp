#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::cmdWrtReg_Click(int) {}

void frmLXQ6540::cmdRDReg_Click(int) {}

void frmLXQ6540::cmdReadAllRegs_Click() {}

void frmLXQ6540::txtRegHex_KeyPress(int, int) {}

void frmLXQ6540::txtRegHex_LostFocus(int) {}

}  // namespace corvane
