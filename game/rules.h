// The rules screen: the help page over the menu.
#pragma once

#include <array>
#include <string_view>

namespace game {

struct RulesLine {
  int row;
  int column;
  std::string_view text;  // code page 866
};

extern const std::array<RulesLine, 23> kRulesLines;

// Draws the page, waits for any key, then goes back to the menu.
[[noreturn]] void show_rules();

}  // namespace game
