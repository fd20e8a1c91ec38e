#include "support/headless_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace kravit_test {

namespace fs = std::filesystem;

// Under /tmp rather than $TMPDIR: a run as nobody must be able to reach
// it, and a private temporary directory would stop it on the way.
HeadlessRunner::HeadlessRunner()
    : root_("/tmp/kravit-run-XXXXXX"), directory_(root_.path() / "work"), io_(root_.path() / "io") {
  // Reachable by an unprivileged run once give_to has handed it over.
  fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  fs::create_directory(directory_);
  fs::create_directory(io_);
}

// Changes owner and group to the same number. It covers what exists at the time of the call, so it
// belongs after the test has put its files in place. lchown changes a symbolic link itself, not
// its target.
void HeadlessRunner::give_to(unsigned uid) const {
  const auto hand_over = [uid](const fs::path& p) {
    if (lchown(p.c_str(), uid, uid) != 0) throw std::runtime_error("cannot chown " + p.string());
  };
  hand_over(root_.path());
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) hand_over(entry.path());
}

namespace {

// The order matters: once setuid has given up root, the process may no longer change its groups or
// its group id.
bool drop_to_nobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// For the child between fork and exec. Descriptor 2 is already the pipe, so the message ends up in
// the outcome's standard_error, with exit status 127. _exit skips the exit handlers and stdio
// buffers copied from the test process, which would otherwise run or be flushed twice.
[[noreturn]] void fail_in_child(const char* what) {
  const std::string line =
      std::string("headless_runner: ") + what + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const auto ignored = ::write(2, line.data(), line.size());
  _exit(127);
}

// A child not yet reaped. error_pipe is the read end, and -1 once drain has seen its end.
struct Started {
  pid_t pid = -1;
  int error_pipe = -1;
  std::string standard_error;
};

Started start(const fs::path& directory, const fs::path& script, const Launch& launch) {
  int pipe_ends[2];
  // Close-on-exec keeps the pipe ends out of the launched program, so the copy at descriptor 2 is
  // the one writer it holds.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(pipe_ends[1], 2);  // dup2 clears close-on-exec on the copy
    if (chdir(directory.c_str()) != 0) fail_in_child("chdir");
    setenv("KRAVIT_HOST", "headless", 1);
    setenv("KRAVIT_SCRIPT", script.c_str(), 1);
    unsetenv("KRAVIT_CLOCK");
    unsetenv("KRAVIT_SOUND_LOG");
    // Applied after the settings above, so a launch can override the host or script and set the
    // two variables just cleared.
    for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
    // A crashing launched program must not leave a core file in the directory.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (launch.file_size_limit) {
      // Soft and hard limit are both lowered, so an unprivileged program cannot raise its own
      // limit again.
      const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail_in_child("setrlimit");
    }
    // The program has to cope with these itself, not inherit our choice.
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    if (launch.as_nobody && !drop_to_nobody()) fail_in_child("dropping to nobody");
    execl(launch.program.c_str(), launch.program.c_str(), static_cast<char*>(nullptr));
    fail_in_child("exec");
  }
  // The parent's write end has to go, or the pipe would never report its end and drain would wait
  // for ever.
  close(pipe_ends[1]);
  return Started{child, pipe_ends[0], {}};
}

// Drains every error pipe until all writers have gone, so that no child
// blocks on a full pipe while another is waited for.
void drain(std::vector<Started>& runs) {
  for (;;) {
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
      // Any event counts, not just POLLIN: a pipe whose writers have gone may report only POLLHUP,
      // and the read then returns 0.
      for (const pollfd& p : open)
        if (p.fd == s.error_pipe && p.revents) {
          char buffer[4096];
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

Outcome HeadlessRunner::run(const Launch& launch) const { return run_together({launch}).front(); }

Outcome HeadlessRunner::run(const std::string& program, const std::string& script,
                            const Environment& environment) const {
  Launch launch;
  launch.program = program;
  launch.script = script;
  launch.environment = environment;
  return run(launch);
}

namespace {
bool names_speech_log(const Launch& launch) {
  for (const auto& [name, value] : launch.environment)
    if (name == "KRAVIT_SPEECH_LOG") return true;
  return false;
}

constexpr auto kEveryoneRuns =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
constexpr auto kEveryoneReads =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

bool runnable(const fs::path& file) {
  return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// A copy of `file` in `folder` that anyone may read, and run if its owner
// may run the original.
fs::path copied_into(const fs::path& folder, const fs::path& file, const std::string& name) {
  const fs::path copy = folder / name;
  if (!fs::exists(copy)) {
    fs::copy_file(file, copy);
    fs::permissions(copy, runnable(file) ? kEveryoneReads | kEveryoneRuns : kEveryoneReads,
                    fs::perm_options::add);
  }
  return copy;
}

// A sanitizer's options with every suppressions file they name replaced
// by a copy in `folder`; nothing when they name none.
std::optional<std::string> with_reachable_suppressions(const std::string& variable,
                                                       const std::string& options,
                                                       const fs::path& folder) {
  const std::string key = "suppressions=";
  const char* const separators = " ,:\t\n\r";  // as the sanitizers split their options
  std::string rewritten;
  bool copied = false;
  for (std::size_t at = 0; at <= options.size();) {
    const std::size_t end = std::min(options.find_first_of(separators, at), options.size());
    std::string option = options.substr(at, end - at);
    if (option.starts_with(key) && fs::path(option.substr(key.size())).is_absolute()) {
      option = key + copied_into(folder, option.substr(key.size()), variable + ".supp").string();
      copied = true;
    }
    rewritten += option;
    if (end < options.size()) rewritten += options[end];
    at = end + 1;
  }
  if (!copied) return std::nullopt;
  return rewritten;
}

}  // namespace

// The build tree may lie below a folder only its owner may enter (a home
// of mode 0700, a private temporary folder), where nobody cannot reach
// the program. A run as nobody gets it from a folder of the runner's own,
// with the programs beside it (the companions it launches) and the
// sanitizers' suppressions files it reads: one it cannot read fails the
// run as soon as there is a leak to weigh against it.
Launch HeadlessRunner::reachable_by_nobody(Launch launch) const {
  const fs::path folder = root_.path() / "programs";
  if (fs::create_directory(folder))
    fs::permissions(folder, kEveryoneReads | kEveryoneRuns, fs::perm_options::add);
  const fs::path program = fs::absolute(launch.program);
  for (const auto& entry : fs::directory_iterator(program.parent_path()))
    if (entry.is_regular_file() && runnable(entry.path()))
      copied_into(folder, entry.path(), entry.path().filename().string());
  launch.program = copied_into(folder, program, program.filename().string()).string();
  for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    std::string options;
    if (const char* ours = std::getenv(variable)) options = ours;
    for (const auto& [name, value] : launch.environment)
      if (name == variable) options = value;
    if (auto reachable = with_reachable_suppressions(variable, options, folder))
      launch.environment.emplace_back(variable, *reachable);
  }
  return launch;
}

std::vector<Outcome> HeadlessRunner::run_together(const std::vector<Launch>& given) const {
  // A suite run with KRAVIT_SPEECH_LOG set plays every run with speech on,
  // each into a log of its own beside its directory: runs that go on at
  // the same time, or as another user, cannot share the suite's one file.
  const char* suite_speech = std::getenv("KRAVIT_SPEECH_LOG");
  std::vector<Launch> launches = given;
  std::vector<fs::path> speech_logs(launches.size());
  std::vector<fs::path> scripts;
  for (std::size_t i = 0; i < launches.size(); ++i) {
    if (launches[i].as_nobody) launches[i] = reachable_by_nobody(launches[i]);
    scripts.push_back(io_ / ("script-" + std::to_string(i) + ".txt"));
    std::ofstream(scripts.back(), std::ios::binary) << launches[i].script;
    if (launches[i].as_nobody && lchown(scripts.back().c_str(), kNobody, kNobody) != 0)
      throw std::runtime_error("cannot chown " + scripts.back().string());
    if (suite_speech && *suite_speech && !names_speech_log(launches[i])) {
      speech_logs[i] = io_ / ("speech-" + std::to_string(i) + ".log");
      std::ofstream(speech_logs[i], std::ios::binary | std::ios::trunc);
      if (launches[i].as_nobody && lchown(speech_logs[i].c_str(), kNobody, kNobody) != 0)
        throw std::runtime_error("cannot chown " + speech_logs[i].string());
      launches[i].environment.emplace_back("KRAVIT_SPEECH_LOG", speech_logs[i].string());
    }
  }
  std::vector<Started> runs;
  for (std::size_t i = 0; i < launches.size(); ++i)
    runs.push_back(start(directory_, scripts[i], launches[i]));
  drain(runs);
  std::vector<Outcome> outcomes;
  for (Started& s : runs) {
    int status = 0;
    rusage usage{};
    if (wait4(s.pid, &status, 0, &usage) != s.pid) throw std::runtime_error("wait4 failed");
    Outcome o;
    o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    o.standard_error = std::move(s.standard_error);
    o.max_rss_kb = usage.ru_maxrss;
    o.speech_log = speech_logs[outcomes.size()];
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

Image read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path.string());
  // Set between the two read calls: it makes libpng convert to 8-bit RGB, and PNG_IMAGE_SIZE
  // depends on it. A 640 x 350 picture takes 640 * 350 * 3 = 672000 bytes.
  image.format = PNG_FORMAT_RGB;
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path.string());
  return out;
}

// The child drops its rights so that the test process keeps its own. Only EACCES counts as
// refusal: a missing file exits with 1 and a failed drop with 2, both giving false. The file is
// opened without O_CREAT or O_TRUNC, so the check leaves its contents alone.
bool nobody_is_refused_writing(const fs::path& path) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!drop_to_nobody()) _exit(2);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    _exit(fd < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kravit_test
