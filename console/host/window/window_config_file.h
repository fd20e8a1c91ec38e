// Where the window's settings are remembered for the user, and reading and
// writing that file: what cannot be read in it is passed over with a line
// on standard error, a file that cannot be written likewise; neither stops
// the game.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

#include "../kit/window_config.h"

namespace console::host {

// $XDG_CONFIG_HOME/kravit/window.conf (an absolute XDG_CONFIG_HOME only,
// as the base directory rules say), else `home`/.config/kravit/window.conf;
// nothing without either. Absolute: a relative `home` is taken from the
// current directory.
std::optional<std::filesystem::path> window_config_path(const char* xdg_config_home,
                                                        const std::filesystem::path& home);

// The settings in the file; none when it is missing. A file that cannot be
// read gives none and the line "kravit: ignoring PATH: WHY" on `warnings`;
// a damaged one the settings of the lines understood and such a line for
// each that was not ("WHY" starting "line 3: "), the first few of them.
WindowConfig read_window_config(const std::filesystem::path& path,
                                const std::filesystem::path& home, std::FILE* warnings);

// Writes the settings whole or not at all (a temporary file renamed over
// the old one), making the folder when missing; a failure is a line on
// `warnings`. True when written. A file there that cannot be read whole,
// or has a line not understood, is left as it is (and that said): it may
// hold what the player wrote and this would lose. A symbolic link stays:
// the file it leads to is the one written.
bool write_window_config(const std::filesystem::path& path, const WindowConfig& config,
                         const std::filesystem::path& home, std::FILE* warnings);

}  // namespace console::host
