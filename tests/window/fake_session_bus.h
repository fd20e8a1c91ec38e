// A session bus of the test's own: a dbus-daemon that starts nothing by
// itself, listening in a folder of the test, with (unless `answer` is
// empty) the accessibility bus's stand-in on it answering whether a screen
// reader runs: "true", "false" or "silent" (never).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace kravit_test {

class FakeSessionBus {
 public:
  FakeSessionBus(const std::filesystem::path& folder, const std::string& answer) {
    const std::filesystem::path config = folder / "bus.conf";
    write_file(
        config,
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
            folder.string() +
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
    const std::filesystem::path printed = folder / "bus.address";
    daemon_ =
        spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"},
              printed);
    const auto line = first_line(printed);
    if (!line) return;
    address_ = *line;
    if (answer.empty()) return;
    const std::filesystem::path said = folder / "service.out";
    service_ = spawn({A11Y_BUS_DOUBLE, address_, answer}, said);
    if (!first_line(said)) address_.clear();
  }
  ~FakeSessionBus() {
    for (const pid_t pid : {service_, daemon_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  FakeSessionBus(const FakeSessionBus&) = delete;
  FakeSessionBus& operator=(const FakeSessionBus&) = delete;

  // Empty when the bus or its service did not start.
  const std::string& address() const { return address_; }

 private:
  static pid_t spawn(std::vector<std::string> words, const std::filesystem::path& output) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The first whole line written to `path`, waited for a few seconds.
  static std::optional<std::string> first_line(const std::filesystem::path& path) {
    for (int i = 0; i < 250; ++i) {
      const std::string text = file_bytes(path);
      if (const auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  pid_t daemon_ = -1;
  pid_t service_ = -1;
  std::string address_;
};

}  // namespace kravit_test
