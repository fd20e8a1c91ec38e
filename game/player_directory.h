// Where an installed game keeps the player's city files.
#pragma once

#include <filesystem>
#include <optional>

namespace game {

// The shipped city files of an installed game, found from the program's
// own place, or nothing when the game runs from where it was built.
std::optional<std::filesystem::path> shipped_city_files();

// $XDG_DATA_HOME/kravit, else ~/.local/share/kravit.
std::filesystem::path player_directory();

// Copies every shipped file the player's directory lacks (never one that
// is there: it may hold the player's added cities) and makes it the
// current directory. Throws std::runtime_error with a message for the user.
void enter_player_directory(const std::filesystem::path& shipped,
                            const std::filesystem::path& player);

}  // namespace game
