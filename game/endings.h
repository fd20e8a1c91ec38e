// The two ends of a game: the computer's victory when the player gives
// up, the player's when the computer has no city left.
#pragma once

namespace game {

// The handler of F10 during a game; never returns to the game.
[[noreturn]] void computer_wins();
[[noreturn]] void player_wins();

}  // namespace game
