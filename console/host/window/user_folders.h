// The user's folders as the window host finds them: the home folder, the
// pictures folder the desktop names, and paths as a title shows them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace console::host {

// The folder `xdg-user-dir PICTURES` printed (`printed`, its output) when it
// is an absolute path other than the home folder itself (which it prints
// when none is set), else `home`/Pictures; nothing without either.
std::optional<std::filesystem::path> pictures_folder(std::optional<std::string_view> printed,
                                                     const std::filesystem::path& home);

// The path as the title shows it: "~/..." under the home folder.
std::string shown_path(const std::filesystem::path& path, const std::filesystem::path& home);

// The user's home folder: `home`, HOME's value (a relative one taken from
// the directory the program started in, wherever it has moved since), else
// the password database's; empty when neither says.
std::filesystem::path home_folder(const std::optional<std::string>& home);

// What `xdg-user-dir PICTURES` prints, run without a shell; nothing when it
// is not installed, fails, or has not ended within two seconds (it is then
// killed, with whatever it started, and reaped).
std::optional<std::string> xdg_pictures_folder();

}  // namespace console::host
