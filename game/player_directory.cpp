#include "player_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace game {

namespace fs = std::filesystem;

std::optional<fs::path> shipped_city_files() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // Installed as <prefix>/lib/kravit/kravit beside start and win, with the
  // city files in <prefix>/share/kravit/data.
  const fs::path data = self.parent_path() / ".." / ".." / "share" / "kravit" / "data";
  if (!fs::is_directory(data, error)) return std::nullopt;
  return fs::weakly_canonical(data, error);
}

fs::path player_directory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return fs::path(xdg) / "kravit";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir) throw std::runtime_error("cannot find the home directory");
    home = user->pw_dir;
  }
  return fs::path(home) / ".local" / "share" / "kravit";
}

void enter_player_directory(const fs::path& shipped, const fs::path& player) {
  std::error_code error;
  fs::create_directories(player, error);
  if (error) throw std::runtime_error("cannot make " + player.string() + ": " + error.message());
  for (const auto& entry : fs::directory_iterator(shipped, error)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = player / entry.path().filename();
    if (fs::exists(fs::symlink_status(target))) continue;
    // Through a temporary name, so that a start cut short leaves no half
    // file; linked, not renamed, into place, since a link never replaces a
    // file that appeared meanwhile.
    const fs::path partial = player / (entry.path().filename().string() + ".partial");
    fs::copy_file(entry.path(), partial, fs::copy_options::overwrite_existing, error);
    if (error)
      throw std::runtime_error("cannot copy " + entry.path().string() + ": " + error.message());
    if (::link(partial.c_str(), target.c_str()) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot copy " + entry.path().string() + " to " + target.string());
    fs::remove(partial, error);
  }
  if (error) throw std::runtime_error("cannot read " + shipped.string() + ": " + error.message());
  fs::current_path(player, error);
  if (error) throw std::runtime_error("cannot enter " + player.string() + ": " + error.message());
}

}  // namespace game
