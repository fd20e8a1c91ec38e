#include "child_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace console::host {

namespace {

using Clock = std::chrono::steady_clock;

// The child's wait status once it has ended, if it does by `deadline`;
// -1 (no clean exit) when it cannot be waited for at all.
std::optional<int> exit_status_by(pid_t child, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return -1;
    const auto now = Clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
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

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::optional<std::string> output_of(const ChildProgram& program) {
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
  std::vector<std::string> argv_strings{program.path};
  argv_strings.insert(argv_strings.end(), program.arguments.begin(), program.arguments.end());
  std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<std::string> env_strings = program.environment.value_or(std::vector<std::string>{});
  std::vector<char*> env = pointers_to(env_strings);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program.path.c_str(), &actions, &attributes, argv.data(),
                                   program.environment ? env.data() : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;  // not installed
  ::close(std::exchange(write_end.fd, -1));

  std::string printed;
  bool whole = false;
  const auto give_up = Clock::now() + program.time_limit;
  while (printed.size() <= program.longest_output) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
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
  // stays would keep the caller waiting.
  const std::optional<int> status = whole ? exit_status_by(child, give_up) : std::nullopt;
  if (!status) end_group(child);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return printed;
}

}  // namespace console::host
