#include "panel/frmLXQ6540.h"

namespace corvane {

void frmLXQ6540::buildControls() {}

}  // namespace corvane
