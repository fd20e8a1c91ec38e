// A game against the computer.
#pragma once

namespace game {

[[noreturn]] void play_game();
void draw_game_frame();
void player_turn();

}  // namespace game
