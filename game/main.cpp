// kravit: the city-naming game.
#include "console/program.h"
#include "menu.h"
#include "player_directory.h"

namespace {
// The two animations the game runs, installed beside it.
constexpr console::host::Companion kAnimations[] = {
    {"start.exe", "start"},
    {"win.exe", "win"},
};

constexpr console::ProgramDescription kGame{
    .name = "KRAVIT",
    .sound = console::SoundFlavour::game,
    .end = console::EndPolicy::hear_music_restore_palette,
    .companions = kAnimations,
    .player_options = true,
};
}  // namespace

int main(int argc, char** argv) {
  return console::program_main(kGame, argc, argv, [] {
    // An installed game plays in the player's own directory; one run from
    // where it was built plays in the current directory.
    if (const auto shipped = game::shipped_city_files())
      game::enter_player_directory(*shipped, game::player_directory());
    game::run_game();
  });
}
