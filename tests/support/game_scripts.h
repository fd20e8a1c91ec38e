// Openings of the headless scripts that drive the game, and how a typed
// line is written in them.
#pragma once

#include <string>

namespace kravit_test {

// The game first runs its title animation: a key pressed during the flight
// ends it as soon as the flight (480 ticks) is over.
inline constexpr const char* kSkipIntro = "key Space\nwait 481\n";
// The cat animation that follows a won game lasts 546 ticks.
inline constexpr const char* kSkipCat = "wait 550\n";

// The menu after the title animation, then an item: a game, or adding cities.
inline const std::string kIntoGame = std::string(kSkipIntro) + "key Down\nkey Enter\n";
inline const std::string kIntoAdding = std::string(kSkipIntro) + "key Down\nkey Down\nkey Enter\n";

// A line typed and ended with Enter (UTF-8).
inline std::string typed(const std::string& line) { return "type " + line + "\nkey Enter\n"; }

}  // namespace kravit_test
