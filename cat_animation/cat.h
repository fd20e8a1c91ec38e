// The win program's flow, for its own main and for a page that runs
// all three programs in one module.
#pragma once

#include "console/program_description.h"

namespace cat {

void cat_animation();

inline constexpr console::ProgramDescription kProgram = console::animation_program("win");

}  // namespace cat
