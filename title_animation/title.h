// The start program's flow, for its own main and for a page that runs
// all three programs in one module.
#pragma once

#include "console/program_description.h"

namespace title {

void title_animation();

inline constexpr console::ProgramDescription kProgram = console::animation_program("start");

}  // namespace title
