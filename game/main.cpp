// kravit: the city-naming game.
#include "console/host/kit/environment.h"
#include "console/program.h"
#include "game_program.h"
#include "menu.h"
#include "player_directory.h"

int main(int argc, char** argv) {
  return console::program_main(
      game::kProgram, argc, argv, [](const console::host::Environment& environment) {
        // An installed game plays in the player's own directory; one run from
        // where it was built plays in the current directory.
        if (const auto shipped = game::shipped_city_files())
          game::enter_player_directory(
              *shipped, game::player_directory(environment.xdg_data_home, environment.home));
        game::run_game();
      });
}
