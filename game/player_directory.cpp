#include "player_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "console/file_system.h"
#include "console/host/kit/own_directory.h"

namespace game {

namespace fs = std::filesystem;
using console::Descriptor;
using console::retried;

std::optional<fs::path> shipped_city_files(const fs::path& program_directory) {
  std::error_code error;
  // Only an installed game's place: a build tree's bin/ may lie anywhere,
  // even three levels below a prefix with an installed game.
  const fs::path programs = fs::weakly_canonical(program_directory, error);
  if (error || programs.filename() != "kravit" || programs.parent_path().filename() != "games" ||
      programs.parent_path().parent_path().filename() != "lib")
    return std::nullopt;
  const fs::path data =
      programs.parent_path().parent_path().parent_path() / "share" / "games" / "kravit";
  if (!fs::is_directory(data, error)) return std::nullopt;
  return data;
}

std::optional<fs::path> shipped_city_files() {
  // The program itself, not the link on the path (<prefix>/games/kravit)
  // it may have been started by.
  const fs::path programs = console::host::own_directory();
  if (programs.empty()) return std::nullopt;
  return shipped_city_files(programs);
}

fs::path player_directory(const std::optional<std::string>& xdg_data_home,
                          const std::optional<std::string>& home) {
  if (xdg_data_home && xdg_data_home->starts_with('/')) return fs::path(*xdg_data_home) / "kravit";
  fs::path folder;
  if (home && !home->empty()) {
    folder = *home;
  } else {
    const passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir) throw std::runtime_error("cannot find the home directory");
    folder = user->pw_dir;
  }
  return folder / ".local" / "share" / "kravit";
}

namespace {

console::FileSystem& sys() { return console::file_system(); }

[[noreturn]] void cannot(const std::string& what, int error) {
  throw std::runtime_error("cannot " + what + ": " + std::strerror(error));
}

// A new file of its own under a random name in `directory`: created, never
// opened if anything (a link, say) is there already.
std::pair<fs::path, int> create_temporary(const fs::path& directory, const std::string& name) {
  std::random_device random;
  for (int tries = 0;; ++tries) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    const fs::path path = directory / (name + suffix + ".partial");
    const int fd = retried([&] {
      return sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    });
    if (fd >= 0) return {path, fd};
    if (errno != EEXIST || tries == 100) cannot("make a file in " + directory.string(), errno);
  }
}

// Writes all of `size` bytes; the errno of a failure, else 0.
int write_fully(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = retried([&] { return sys().write(fd, bytes, size); });
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n, size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies `from` into a fresh temporary file beside `target` and links that
// in as `target`: a start cut short leaves no half file under the name, and
// a link, unlike a rename, never replaces a file that appeared meanwhile.
void copy_in(const fs::path& from, const fs::path& target) {
  Descriptor in(retried([&] { return sys().open(from.c_str(), O_RDONLY | O_CLOEXEC, 0); }));
  if (in.get() < 0) cannot("read " + from.string(), errno);
  // Named, not bound: a lambda may not capture a structured binding in
  // every compiler this builds with.
  auto temporary = create_temporary(target.parent_path(), target.filename().string());
  const std::filesystem::path partial = temporary.first;
  Descriptor out(temporary.second);
  const auto give_up = [&](const std::string& what, int error) {
    out.close();
    sys().unlink(partial.c_str());
    cannot(what, error);
  };
  char block[65536];
  for (;;) {
    const ssize_t n = retried([&] { return sys().read(in.get(), block, sizeof block); });
    if (n < 0) give_up("read " + from.string(), errno);
    if (n == 0) break;
    if (const int error = write_fully(out.get(), block, static_cast<std::size_t>(n)))
      give_up("write " + partial.string(), error);
  }
  if (retried([&] { return sys().fsync(out.get()); }) != 0)
    give_up("write " + partial.string(), errno);
  if (const int error = out.close()) give_up("write " + partial.string(), error);
  if (retried([&] { return sys().link(partial.c_str(), target.c_str()); }) != 0 && errno != EEXIST)
    give_up("copy " + from.string() + " to " + target.string(), errno);
  // The file is in place; a temporary name left over is only untidy.
  sys().unlink(partial.c_str());
}

}  // namespace

void enter_player_directory(const fs::path& shipped, const fs::path& player) {
  std::error_code error;
  fs::create_directories(player, error);
  if (error) throw std::runtime_error("cannot make " + player.string() + ": " + error.message());
  for (const auto& entry : fs::directory_iterator(shipped, error)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = player / entry.path().filename();
    if (fs::exists(fs::symlink_status(target))) continue;
    copy_in(entry.path(), target);
  }
  if (error) throw std::runtime_error("cannot read " + shipped.string() + ": " + error.message());
  fs::current_path(player, error);
  if (error) throw std::runtime_error("cannot enter " + player.string() + ": " + error.message());
}

}  // namespace game
