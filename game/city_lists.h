// The city list files: the master list the computer names from, the
// initial letters, and the per-letter files of the player's cities.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "letter_rule.h"

namespace game {

inline constexpr int kMasterListSize = 300;

// Indices 1 to 300; index 0 is never filled.
extern std::array<std::string, kMasterListSize + 1> master_list;

void load_master_list();
bool is_initial_letter(std::string_view letter);
std::string letter_file_name(std::string_view letter);
bool letter_file_contains(std::string_view letter, std::string_view city);
void append_to_letter_file(std::string_view letter, std::string_view city);

}  // namespace game
