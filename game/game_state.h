// The state of one game: the letter the next city must begin with, the
// cities named so far, and the row of the current exchange.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace game {

inline constexpr int kUsedCitiesSize = 2000;

extern std::string required_letter;
extern std::array<std::string, kUsedCitiesSize + 1> used_cities;  // 1 to used_count
extern int used_count;
extern int turn_row;

// The letter rule: the last character that is none of "ё", "ы", "ъ", "ь"
// becomes the required letter.
void last_letter(std::string_view city);

bool is_used(std::string_view city);
void record_used(std::string_view city);

}  // namespace game
