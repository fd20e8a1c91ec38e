// The letters that bind the city lists together: the master list's block
// table and the rule that turns a city into the next required letter.
// Plain data and a pure function, shared by the game and the data tool.
#pragma once

#include <array>
#include <string_view>

#include "console/cp866.h"

namespace game {

struct LetterBlock {
  std::string_view letter;  // one code page 866 byte
  int first;                // index in the master list
  int count;
};

inline constexpr std::array<LetterBlock, 29> letter_blocks = [] {
  using namespace console::literals;
  return std::array<LetterBlock, 29>{{
      {"а"_866, 1, 31},   {"б"_866, 32, 34},  {"в"_866, 66, 16},  {"г"_866, 82, 9},
      {"д"_866, 91, 20},  {"е"_866, 111, 5},  {"ж"_866, 116, 2},  {"з"_866, 118, 3},
      {"и"_866, 121, 4},  {"й"_866, 125, 4},  {"к"_866, 129, 18}, {"л"_866, 147, 19},
      {"м"_866, 166, 14}, {"н"_866, 180, 11}, {"о"_866, 191, 7},  {"п"_866, 198, 17},
      {"р"_866, 215, 9},  {"с"_866, 224, 10}, {"т"_866, 234, 23}, {"у"_866, 257, 8},
      {"ф"_866, 265, 3},  {"х"_866, 268, 8},  {"ц"_866, 276, 2},  {"ч"_866, 278, 4},
      {"ш"_866, 282, 1},  {"щ"_866, 283, 1},  {"э"_866, 284, 6},  {"ю"_866, 290, 2},
      {"я"_866, 292, 5},
  }};
}();

// The block of a letter, or nullptr when the letter has none.
constexpr const LetterBlock* block_of(std::string_view letter) {
  for (const LetterBlock& block : letter_blocks)
    if (block.letter == letter) return &block;
  return nullptr;
}

// The letter a city hands on: its last character that is none of "ё",
// "ы", "ъ", "ь" (or its first, when all are); nothing for an empty city.
constexpr std::string_view handed_on_letter(std::string_view city) {
  using namespace console::literals;
  const auto skipped = [](std::string_view c) {
    return c == "ё"_866 || c == "ы"_866 || c == "ъ"_866 || c == "ь"_866;
  };
  for (std::size_t i = city.size(); i > 0; --i)
    if (!skipped(city.substr(i - 1, 1))) return city.substr(i - 1, 1);
  return city.substr(0, 1);
}

}  // namespace game
