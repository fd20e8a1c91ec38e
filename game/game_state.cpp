#include "game_state.h"

#include "console/cp866.h"
#include "console/errors.h"
#include "letter_rule.h"

namespace game {

using namespace console::literals;

std::string required_letter;
std::array<std::string, kUsedCitiesSize + 1> used_cities;
int used_count = 0;
int turn_row = 3;

void last_letter(std::string_view city) {
  if (!city.empty()) required_letter = handed_on_letter(city);
}

bool is_used(std::string_view city) {
  for (int i = 1; i <= used_count; ++i)
    if (used_cities[static_cast<std::size_t>(i)] == city) return true;
  return false;
}

void record_used(std::string_view city) {
  // A game names at most a few hundred cities; a full table is a fault.
  if (used_count >= kUsedCitiesSize) throw console::RuntimeError(console::kIndexOutsideTable);
  used_cities[static_cast<std::size_t>(++used_count)] = std::string(city);
}

}  // namespace game
