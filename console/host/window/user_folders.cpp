#include "user_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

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
  fs::path n = path.lexically_normal();
  if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
  return n;
}

// The child's wait status once it has ended, if it does by `deadline`;
// -1 (no clean exit) when it cannot be waited for at all.
std::optional<int> exit_status_by(pid_t child, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return -1;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// Kills the child and whatever it started in its group, and reaps it.
void end_group(pid_t child) {
  // Not yet reaped, so the group's number is still its own.
  ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

std::optional<fs::path> pictures_folder(std::optional<std::string_view> printed,
                                        const fs::path& home) {
  if (printed) {
    std::string_view line = *printed;
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    const fs::path folder(line);
    const bool is_home = !home.empty() && normal(folder) == normal(home);
    if (!line.empty() && line.find('\n') == std::string_view::npos && folder.is_absolute() &&
        !is_home)
      return folder;
  }
  if (home.empty()) return std::nullopt;
  return home / "Pictures";
}

std::string shown_path(const fs::path& path, const fs::path& home) {
  if (!home.empty()) {
    const fs::path relative = normal(path).lexically_relative(normal(home));
    if (!relative.empty() && *relative.begin() != "..") {
      return relative == "." ? "~" : "~/" + relative.string();
    }
  }
  return path.string();
}

fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return from_start(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

std::optional<std::string> xdg_pictures_folder() {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor read_end{pipe_ends[0]};
  Descriptor write_end{pipe_ends[1]};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, so that what it leaves running is ended with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string program = "xdg-user-dir", which = "PICTURES";
  std::array<char*, 3> argv{program.data(), which.data(), nullptr};
  pid_t child = -1;
  const int spawned =
      posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;  // not installed
  ::close(std::exchange(write_end.fd, -1));

  std::string printed;
  bool whole = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestWaitMs);
  while (printed.size() <= kLongestPrintedPath) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd wait_for{read_end.fd, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&wait_for, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::array<char, 512> chunk;
    const ssize_t got = ::read(read_end.fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    printed.append(chunk.data(), static_cast<std::size_t>(got));
  }
  // Its end is bounded as its output is: one that closes its output and
  // stays would keep a screenshot, and the window's close, waiting.
  const std::optional<int> status = whole ? exit_status_by(child, give_up) : std::nullopt;
  if (!status) end_group(child);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return printed;
}

}  // namespace console::host
