// What counts as a city name in the game's lists, and the letters that
// bind the lists together.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/letter_rule.h"

namespace city_lists {

// The game's own block table of the master list and its letter rule.
using game::letter_blocks;
using game::LetterBlock;

inline constexpr int kMasterListLength = 296;

bool is_initial_letter(char cp866);

// A gazetteer name as the player would type it: lower-cased, in code page
// 866. Nothing when the name is not made of Russian letters with single
// blanks or hyphens between its parts, or does not begin with one of the
// initial letters.
std::optional<std::string> normalise_city_name(std::string_view utf8);

// The spellings a player may type for a normalised name: the name itself
// and, when it holds "ё", the same name with "е", as most players write it.
std::vector<std::string> player_spellings(std::string_view cp866);

// The letter the next city must begin with: the last character that is not
// "ё", "ъ", "ы" or "ь", or the first one if all of them are.
char handed_on_letter(std::string_view cp866);

}  // namespace city_lists
