/*
 * Starts programs in a temporary directory tree and collects how each one ended. run_together
 * writes the scripts, start forks a child per launch with its standard error on a pipe, drain
 * reads the pipes to their end, and wait4 then reaps the children in launch order. The game's
 * directory and the one for scripts and shots lie side by side under one root, which the
 * destructor removes, so results have to be read while the object lives.
 */
#include "fault_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "game/city_lists.h"

namespace kravit_fault {

namespace fs = std::filesystem;

GameDirectory::GameDirectory() {
  char name[] = "/tmp/kravit-fault-XXXXXX";
  // mkdtemp overwrites the X's in place, which is why the name is a writable array.
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  root_ = name;
  // Reachable by an unprivileged run once give_to has handed it over.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  game_ = root_ / "game";
  io_ = root_ / "io";
  fs::create_directory(game_);
  fs::create_directory(io_);
}

GameDirectory::~GameDirectory() {
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void GameDirectory::install_shipped_files() {
  for (const auto& entry : fs::directory_iterator(KRAVIT_DATA_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), game_ / entry.path().filename());
}

void GameDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(game_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string GameDirectory::read(const std::string& name) const { return read_text(game_ / name); }

void GameDirectory::remove(const std::string& name) const { fs::remove(game_ / name); }

std::map<std::string, std::string> GameDirectory::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(game_))
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), game_).string();
      files[name] = read(name);
    }
  return files;
}

void GameDirectory::give_to(unsigned uid) const {
  // lchown changes a symbolic link itself, not its target. The user number serves as the group
  // number too.
  const auto hand_over = [uid](const fs::path& p) {
    if (lchown(p.c_str(), uid, uid) != 0) throw std::runtime_error("cannot chown " + p.string());
  };
  hand_over(root_);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) hand_over(entry.path());
}

Image GameDirectory::shot(const std::string& name) const {
  return kravit_test::read_png(io_ / name);
}

namespace {

bool drop_to_nobody() {
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

[[noreturn]] void fail_in_child(const char* what) {
  const std::string line = std::string("fault_run: ") + what + ": " + std::strerror(errno) + "\n";
  // Plain write and _exit leave alone the stream buffers copied by fork, which exit would flush a
  // second time. Descriptor 2 is already the pipe here, so the message reaches the parent as the
  // child's standard error, with exit status 127.
  [[maybe_unused]] const auto ignored = ::write(2, line.data(), line.size());
  _exit(127);
}

struct Started {
  pid_t pid = -1;
  int error_pipe = -1;
  std::string standard_error;
};

Started start(const fs::path& game, const fs::path& script, const Launch& launch) {
  int pipe_ends[2];
  // Close-on-exec leaves the launched program only its copy on descriptor 2, so the pipe ends when
  // that one is let go.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(pipe_ends[1], 2);  // dup2 clears close-on-exec on the copy
    if (chdir(game.c_str()) != 0) fail_in_child("chdir");
    setenv("KRAVIT_HOST", "headless", 1);
    setenv("KRAVIT_SCRIPT", script.c_str(), 1);
    // Values inherited from the test's own environment are cleared first; the launch's variables
    // come after and may set these again or override the two above.
    unsetenv("KRAVIT_CLOCK");
    unsetenv("KRAVIT_SOUND_LOG");
    for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
    // A crashing launched program must not leave a core file in the game's directory.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (launch.file_size_limit) {
      const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail_in_child("setrlimit");
    }
    // The program has to cope with these itself, not inherit our choice.
    std::signal(SIGXFSZ, SIG_DFL);
    // An ignored signal stays ignored across exec, so a test process that ignores one would
    // otherwise pass that on.
    std::signal(SIGPIPE, SIG_DFL);
    if (launch.as_nobody && !drop_to_nobody()) fail_in_child("dropping to nobody");
    execl(KRAVIT_BINARY, KRAVIT_BINARY, static_cast<char*>(nullptr));
    fail_in_child("exec");
  }
  // While the parent held a write end, read would never return 0 and drain would not finish.
  close(pipe_ends[1]);
  return Started{child, pipe_ends[0], {}};
}

// Drains every error pipe until all writers have gone, so that no child
// blocks on a full pipe while another is waited for.
void drain(std::vector<Started>& runs) {
  for (;;) {
    // The list is rebuilt each round, so pipes already closed drop out.
    std::vector<pollfd> open;
    for (const Started& s : runs)
      if (s.error_pipe >= 0) open.push_back({s.error_pipe, POLLIN, 0});
    if (open.empty()) return;
    if (poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (Started& s : runs) {
      if (s.error_pipe < 0) continue;
      for (const pollfd& p : open)
        if (p.fd == s.error_pipe && p.revents) {
          char buffer[4096];
          // One read per wakeup is enough: poll reports whatever is left in the next round. A
          // hang-up sets revents as well, and the read then returns 0.
          const ssize_t n = ::read(s.error_pipe, buffer, sizeof buffer);
          if (n > 0) {
            s.standard_error.append(buffer, static_cast<std::size_t>(n));
          } else if (n == 0 || errno != EINTR) {
            close(s.error_pipe);
            s.error_pipe = -1;
          }
        }
    }
  }
}

}  // namespace

Outcome GameDirectory::run(const Launch& launch) const { return run_together({launch}).front(); }

std::vector<Outcome> GameDirectory::run_together(const std::vector<Launch>& launches) const {
  std::vector<fs::path> scripts;
  for (std::size_t i = 0; i < launches.size(); ++i) {
    scripts.push_back(io_ / ("script-" + std::to_string(i) + ".txt"));
    std::ofstream(scripts.back(), std::ios::binary) << launches[i].script;
    // The script goes to the user the run is dropped to, as the child opens it after giving up
    // root.
    if (launches[i].as_nobody) lchown(scripts.back().c_str(), kNobody, kNobody);
  }
  std::vector<Started> runs;
  for (std::size_t i = 0; i < launches.size(); ++i)
    runs.push_back(start(game_, scripts[i], launches[i]));
  drain(runs);
  std::vector<Outcome> outcomes;
  for (Started& s : runs) {
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so the peak memory of runs made together is not
    // mixed.
    if (wait4(s.pid, &status, 0, &usage) != s.pid) throw std::runtime_error("wait4 failed");
    Outcome o;
    // Exit with 3 gives status 3 and signal 0; death by signal 9 gives status -1 and signal 9.
    o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    o.standard_error = std::move(s.standard_error);
    o.max_rss_kb = usage.ru_maxrss;
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

std::string letter_file(const std::string& utf8_letter) {
  return utf8(game::letter_file_name(cp866(utf8_letter)));
}

std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before)
    if (!after.contains(name) || after.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : after)
    if (!before.contains(name)) names.push_back(name);
  return names;
}

bool reports_error(const std::string& standard_error, int code) {
  const std::regex line("(^|\n)Error " + std::to_string(code) + " at pgm-ctr: [0-9]+(\n|$)");
  return std::regex_search(standard_error, line);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened yields no characters, so the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

bool process_running(int pid) {
  // The state follows the command's closing parenthesis in /proc/<pid>/stat.
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  // The last parenthesis is sought because a command name may contain some itself. In "12 (a) S 1"
  // it is at index 5 and the state at 7; Z marks a zombie. Empty text, as for a process that is
  // gone, gives false.
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] != 'Z';
}

bool nobody_is_refused_writing(const fs::path& path) {
  // Dropping to nobody cannot be undone, so a child does it and the caller keeps its rights.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!drop_to_nobody()) _exit(2);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    // Only a refusal with EACCES exits with 0. A missing file, a successful open or a failed drop
    // gives another status, and so false.
    _exit(fd < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kravit_fault
