// What the game tells its entry about itself, for its own main and for a
// page that runs all three programs in one module.
#pragma once

#include "console/program_description.h"

namespace game {

// The two animations the game runs, installed beside it.
inline constexpr console::host::Companion kAnimations[] = {
    {"start.exe", "start"},
    {"win.exe", "win"},
};

inline constexpr console::ProgramDescription kProgram{
    .name = "KRAVIT",
    .sound = console::SoundFlavour::game,
    .end = console::EndPolicy::hear_music_restore_palette,
    .companions = kAnimations,
    .player_options = true,
};

}  // namespace game
