#include "user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "child_output.h"

namespace console::host {

namespace fs = std::filesystem;

namespace {
// xdg-user-dir is a small shell script: this is far more than it needs.
constexpr int kLongestWaitMs = 2000;
constexpr std::size_t kLongestPrintedPath = 4096;

// Where the program was started, taken before it can change directory
// (the game moves into the player's); empty when there is none.
const fs::path kStartDirectory = [] {
  std::error_code error;
  fs::path here = fs::current_path(error);
  return error ? fs::path() : here;
}();

// A relative path as from where the program was started, whatever the
// current directory is by now.
fs::path from_start(const fs::path& path) {
  if (path.is_absolute() || kStartDirectory.empty()) return path;
  return kStartDirectory / path;
}

// "/home/ivan/" and "/home/ivan/." as "/home/ivan".
fs::path normal(const fs::path& path) {
  // Normalising turns "/home/ivan/." into "/home/ivan/", whose file name is empty; taking the
  // parent drops that last slash. The root has no relative part and stays "/".
  fs::path n = path.lexically_normal();
  if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
  return n;
}

}  // namespace

std::optional<fs::path> pictures_folder(std::optional<std::string_view> printed,
                                        const fs::path& home) {
  if (printed) {
    std::string_view line = *printed;
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    const fs::path folder(line);
    const bool is_home = !home.empty() && normal(folder) == normal(home);
    // "/home/ivan/Art\n" gives "/home/ivan/Art"; "/home/ivan/\n" is the home folder and falls
    // through to "/home/ivan/Pictures". A line break left inside means more than one line, which
    // is refused.
    if (!line.empty() && line.find('\n') == std::string_view::npos && folder.is_absolute() &&
        !is_home)
      return folder;
  }
  if (home.empty()) return std::nullopt;
  return home / "Pictures";
}

std::string shown_path(const fs::path& path, const fs::path& home) {
  if (!home.empty()) {
    // Compared by components, not characters: "/home/ivanov" against "/home/ivan" gives
    // "../ivanov" and is shown in full. The disk is not consulted, so links are not resolved.
    const fs::path relative = normal(path).lexically_relative(normal(home));
    if (!relative.empty() && *relative.begin() != "..") {
      return relative == "." ? "~" : "~/" + relative.string();
    }
  }
  return path.string();
}

fs::path home_folder(const std::optional<std::string>& home) {
  if (home && !home->empty()) return from_start(*home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

std::optional<std::string> xdg_pictures_folder() {
  return output_of({.path = "xdg-user-dir",
                    .arguments = {"PICTURES"},
                    .environment = std::nullopt,
                    .time_limit = std::chrono::milliseconds(kLongestWaitMs),
                    .longest_output = kLongestPrintedPath});
}

}  // namespace console::host
