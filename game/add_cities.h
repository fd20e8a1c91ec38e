// The adding screen: new cities for the player's per-letter files.
#pragma once

namespace game {

// Asks for cities until the answer "н", then goes back to the menu.
[[noreturn]] void add_cities();

}  // namespace game
