// What counts as a city name in the game's lists, and the letters that
// bind the lists together.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace city_lists {

// The game's built-in block table of the master list: letter and count,
// block after block.
struct LetterBlock {
  char32_t letter;
  int count;
};

inline constexpr std::array<LetterBlock, 29> kLetterBlocks = {{
    {U'а', 31}, {U'б', 34}, {U'в', 16}, {U'г', 9},  {U'д', 20}, {U'е', 5},  {U'ж', 2}, {U'з', 3},
    {U'и', 4},  {U'й', 4},  {U'к', 18}, {U'л', 19}, {U'м', 14}, {U'н', 11}, {U'о', 7}, {U'п', 17},
    {U'р', 9},  {U'с', 10}, {U'т', 23}, {U'у', 8},  {U'ф', 3},  {U'х', 8},  {U'ц', 2}, {U'ч', 4},
    {U'ш', 1},  {U'щ', 1},  {U'э', 6},  {U'ю', 2},  {U'я', 5},
}};

inline constexpr int kMasterListLength = 296;

// The code page 866 byte of a Cyrillic letter of the table.
char cp866_letter(char32_t letter);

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
