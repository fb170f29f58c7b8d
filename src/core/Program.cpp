/*
 * Creates and destroys Program where ControlSurface is a complete type, which deleting GpioForm
 * needs.
 */
#include "core/Program.h"

#include "core/ControlSurface.h"

namespace corvane {

Program::Program() = default;
Program::~Program() = default;

}  // namespace corvane
