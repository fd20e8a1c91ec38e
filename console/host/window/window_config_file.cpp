#include "window_config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "user_folders.h"

namespace console::host {

namespace fs = std::filesystem;

namespace {
std::string system_error(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The whole file, or why not; at most one byte more than a config may
// have, so that a longer one is known to be too long.
std::optional<std::string> read_small_file(const fs::path& path, std::string& why) {
  // Not blocking on a FIFO or a device that happens to be there.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // No file yet is normal on a first start, so the reason stays empty and `read_window_config`
    // prints nothing.
    why = errno == ENOENT ? "" : system_error(errno);
    return std::nullopt;
  }
  std::string text;
  struct stat info {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  char chunk[1024];
  // A file of exactly the limit goes round once more to meet its end; a longer one leaves with a
  // size above the limit, by at most one chunk of 1024 bytes.
  while (text.size() <= kWindowConfigMostBytes) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = system_error(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Where the link at `path` leads, links followed to the end; `path` when it
// is none. Empty, and why, when that cannot be found.
fs::path final_target(const fs::path& path, std::string& why) {
  constexpr int kMostLinks = 40;  // as the kernel follows
  fs::path at = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(at, error);
    if (error || !fs::is_symlink(status)) return at;  // missing: the file to make
    const fs::path target = fs::read_symlink(at, error);
    if (error) {
      why = error.message();
      return {};
    }
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  why = system_error(ELOOP);
  return {};
}

// The lines of the reading's first problems as warnings, and how many more.
void warn_of(std::FILE* warnings, const std::string& shown,
             const std::vector<std::string>& problems) {
  constexpr std::size_t kMostShown = 3;  // a file of junk would fill the terminal
  for (std::size_t i = 0; i < problems.size() && i < kMostShown; ++i)
    std::fprintf(warnings, "kravit: ignoring %s: %s\n", shown.c_str(), problems[i].c_str());
  if (problems.size() > kMostShown)
    std::fprintf(warnings, "kravit: ignoring %s: %zu more lines not understood\n", shown.c_str(),
                 problems.size() - kMostShown);
}

bool write_all(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    // write may take only part: if 60 of 100 bytes went out, the next round starts at byte 60.
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}
}  // namespace

std::optional<fs::path> window_config_path(const char* xdg_config_home, const fs::path& home) {
  fs::path base;
  if (xdg_config_home && *xdg_config_home && fs::path(xdg_config_home).is_absolute())
    base = xdg_config_home;
  else if (!home.empty())
    base = home / ".config";
  else
    return std::nullopt;
  // Absolute, so that the file written at the close is the one read at the
  // start, though the program has changed directory in between.
  std::error_code error;
  if (const fs::path whole = fs::absolute(base, error); !error) base = whole;
  return base / "kravit" / "window.conf";
}

WindowConfig read_window_config(const fs::path& path, const fs::path& home, std::FILE* warnings) {
  std::string why;
  const auto text = read_small_file(path, why);
  if (!text) {
    if (!why.empty()) warn_of(warnings, shown_path(path, home), {why});
    return {};
  }
  WindowConfigReading reading = parse_window_config(*text);
  warn_of(warnings, shown_path(path, home), reading.problems);
  return reading.config;
}

bool write_window_config(const fs::path& path, const WindowConfig& config, const fs::path& home,
                         std::FILE* warnings) {
  const auto fail = [&](const std::string& why) {
    std::fprintf(warnings, "kravit: cannot remember the window in %s: %s\n",
                 shown_path(path, home).c_str(), why.c_str());
    return false;
  };
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return fail(error.message());
  std::string why;
  const fs::path target = final_target(path, why);
  if (target.empty()) return fail(why);
  // Read again now: what is there at the close is what a rewrite would
  // replace.
  if (const auto old = read_small_file(target, why)) {
    const WindowConfigReading reading = parse_window_config(*old);
    if (!reading.problems.empty()) return fail(reading.problems.front());
  } else if (!why.empty()) {
    return fail(why);
  }
  struct stat old_info {};
  const bool had_file = ::stat(target.c_str(), &old_info) == 0;
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(system_error(errno));
  // The permissions the player gave the file stay with it.
  if (had_file) (void)::fchmod(fd, old_info.st_mode & 07777);
  const bool written = write_all(fd, format_window_config(config)) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return fail(system_error(written ? errno : write_error));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return fail(system_error(rename_error));
  }
  return true;
}

}  // namespace console::host
