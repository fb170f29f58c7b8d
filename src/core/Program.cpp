#include "core/Program.h"

#include "boardlink/frmGPIO.h"

namespace corvane {

Program::Program() = default;
Program::~Program() = default;

}  // namespace corvane
