// Where an installed game keeps the player's city files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace game {

// The shipped city files of a game installed with its programs in
// `program_directory` (<prefix>/lib/games/kravit, the files then being in
// <prefix>/share/games/kravit), or nothing, as for a game run from where it
// was built.
std::optional<std::filesystem::path> shipped_city_files(
    const std::filesystem::path& program_directory);

// The same, from this program's own place.
std::optional<std::filesystem::path> shipped_city_files();

// $XDG_DATA_HOME/kravit, else ~/.local/share/kravit, from the two
// variables' values (nothing when unset): an XDG_DATA_HOME that is not
// absolute is passed over, and without a HOME the home directory is the
// password database's. Throws std::runtime_error when there is none.
std::filesystem::path player_directory(const std::optional<std::string>& xdg_data_home,
                                       const std::optional<std::string>& home);

// Copies every shipped file the player's directory lacks (never one that
// is there: it may hold the player's added cities) and makes it the
// current directory. Throws std::runtime_error with a message for the user.
void enter_player_directory(const std::filesystem::path& shipped,
                            const std::filesystem::path& player);

}  // namespace game
