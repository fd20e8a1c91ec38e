// Cities brought in from a text file of the player's (UTF-8, one a line),
// added by the game's own rules: its initial letter, the duplicate test
// against its letter's file, the append. The result is what adding them
// one by one on the adding screen gives, byte for byte; each letter file
// is read once, not once a city.
#pragma once

#include <cstddef>
#include <string_view>

#include "city_lists.h"

namespace game {

// Larger than any list a player would keep, small enough to read at once.
inline constexpr std::size_t kLargestCityImport = 256 * 1024;

// The numbers are the page's too: append, never renumber.
enum class ImportFault {
  none,
  too_large,
  not_utf8,
  control_character,  // a byte below 20h or 7Fh: not a text of cities
  not_cp866,          // a character the game cannot type
  too_long,           // longer than the game's input field
  not_one_city,       // leading blanks, a comma or a quote: the field would cut it
  no_initial_letter,  // a first letter letter.dat lacks
  // What the adding screen would take, but the import does not: a name
  // that only looks like a city a player would type.
  latin_letter,    // a Latin letter among the Russian ones ("кaзань" with a Latin a)
  blank_at_end,    // a trailing blank
  no_break_space,  // FFh, which shows as a blank
  capital_letter,  // the game's cities are written in lower case
};

struct ImportResult {
  ImportFault fault = ImportFault::none;
  int line = 0;  // of the fault, from 1
  int added = 0;
  int listed = 0;  // there already, or earlier in the same file
};

// Checks the whole text first and adds nothing when any line is at fault.
// Lines end with LF, CR LF or a bare CR; the text is taken as it is (the
// page composes it, NFC, before). Throws console::RuntimeError when a file
// operation fails.
ImportResult import_cities(ListFiles& files, std::string_view utf8);

}  // namespace game
