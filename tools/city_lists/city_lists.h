// The game's city files made from a gazetteer catalogue and the master
// list.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "mo_catalogue.h"

namespace city_lists {

// The master list's cities in code page 866, from its UTF-8 source of one
// city a line; BadInput when a city breaks the name rules, sits in the wrong
// block, repeats, or the blocks do not add up.
std::vector<std::string> parse_master_list(std::string_view utf8_text);

struct CityFile {
  std::string host_name;  // UTF-8, as the game's code page 866 name maps to it
  std::string bytes;      // code page 866, CR LF after every line
};

struct CityFiles {
  std::vector<CityFile> files;          // master list, initial letters, then a file per letter
  std::array<int, 29> player_cities{};  // lines of each per-letter file, in table order
};

// Places are messages whose id is a plain number; their names that pass
// the name rules, with the master cities, fill the per-letter files.
CityFiles make_city_files(const std::vector<Message>& catalogue,
                          const std::vector<std::string>& master);

// The host name of the per-letter file of a code page 866 letter.
std::string letter_file_host_name(char cp866_letter);

}  // namespace city_lists
