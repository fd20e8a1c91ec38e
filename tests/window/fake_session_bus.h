// Session buses of the test's own.
//
// FakeSessionBus: a dbus-daemon that starts nothing by itself, listening in
// a folder of the test, with (unless `answer` is empty) the accessibility
// bus's launcher's stand-in on it answering whether a screen reader runs:
// "true", "false" or "silent" (never), and whether accessibility is on;
// told changes as the desktop would make them. A screen reader's process
// may join it.
//
// UnansweringBus: a socket that takes connections and then says nothing,
// or (authenticate_only) lets them authenticate and then says nothing.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace kravit_test {

class FakeSessionBus {
 public:
  FakeSessionBus(const std::filesystem::path& folder, const std::string& answer,
                 bool is_enabled = false)
      : folder_(folder) {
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
    int commands[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) {
      address_.clear();
      return;
    }
    service_ = spawn({A11Y_BUS_DOUBLE, address_, answer, is_enabled ? "true" : "false"}, said(),
                     commands[0]);
    ::close(commands[0]);
    commands_ = commands[1];
    if (!first_line(said())) address_.clear();
  }
  ~FakeSessionBus() {
    if (commands_ >= 0) ::close(commands_);
    for (const pid_t pid : {reader_, service_, daemon_}) end(pid);
  }
  FakeSessionBus(const FakeSessionBus&) = delete;
  FakeSessionBus& operator=(const FakeSessionBus&) = delete;

  // Empty when the bus or its service did not start.
  const std::string& address() const { return address_; }

  // The launcher changes a property ("IsEnabled true") and says so on the
  // bus; true once it has.
  bool tell(const std::string& change) {
    const std::string line = change + "\n";
    if (commands_ < 0 || ::write(commands_, line.data(), line.size()) < 0) return false;
    return wait_for([&] { return file_bytes(said()).find("done " + line) != std::string::npos; });
  }
  // The launcher leaves the bus.
  void launcher_leaves() {
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
    end(std::exchange(service_, -1));
  }

  // A program named orca joins the bus, or (false) leaves it; true once it has.
  bool screen_reader(bool runs) {
    if (!runs) {
      end(std::exchange(reader_, -1));
      return true;
    }
    const std::filesystem::path orca = folder_ / "reader" / "orca";
    std::filesystem::create_directories(orca.parent_path());
    std::error_code ignored;
    std::filesystem::create_symlink(A11Y_BUS_DOUBLE, orca, ignored);
    const std::filesystem::path out = folder_ / "reader.out";
    std::filesystem::remove(out);
    reader_ = spawn({orca.string(), address_, "client"}, out);
    return first_line(out).has_value();
  }

 private:
  std::filesystem::path said() const { return folder_ / "service.out"; }

  static void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  static pid_t spawn(std::vector<std::string> words, const std::filesystem::path& output,
                     int input = -1) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
      posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  template <typename Done>
  static bool wait_for(Done done) {
    for (int i = 0; i < 250; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The first whole line written to `path`, waited for a few seconds.
  static std::optional<std::string> first_line(const std::filesystem::path& path) {
    std::optional<std::string> line;
    wait_for([&] {
      const std::string text = file_bytes(path);
      if (const auto end = text.find('\n'); end != std::string::npos) line = text.substr(0, end);
      return line.has_value();
    });
    return line;
  }

  std::filesystem::path folder_;
  pid_t daemon_ = -1;
  pid_t service_ = -1;
  pid_t reader_ = -1;
  int commands_ = -1;  // the launcher's standard input
  std::string address_;
};

class UnansweringBus {
 public:
  enum Kind { silent, authenticate_only };

  UnansweringBus(const std::filesystem::path& socket, Kind kind)
      : address_("unix:path=" + socket.string()), kind_(kind) {
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::pipe2(stop_, O_CLOEXEC) != 0 ||
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 16) != 0) {
      address_.clear();
      return;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~UnansweringBus() {
    if (thread_.joinable()) {
      (void)!::write(stop_[1], "", 1);
      thread_.join();
    }
    for (const int fd : {listening_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  UnansweringBus(const UnansweringBus&) = delete;
  UnansweringBus& operator=(const UnansweringBus&) = delete;

  // Empty when it could not listen.
  const std::string& address() const { return address_; }

 private:
  struct Client {
    int fd;
    std::string heard;
    bool begun = false;
  };

  void serve() {
    std::vector<Client> clients;
    for (;;) {
      std::vector<pollfd> waits{{stop_[0], POLLIN, 0}, {listening_, POLLIN, 0}};
      for (const Client& c : clients) waits.push_back({c.fd, POLLIN, 0});
      if (::poll(waits.data(), waits.size(), -1) < 0) continue;
      if (waits[0].revents) break;
      std::vector<Client> open;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (waits[i + 2].revents && !hear(clients[i])) {
          ::close(clients[i].fd);
          continue;
        }
        open.push_back(std::move(clients[i]));
      }
      clients = std::move(open);
      if (waits[1].revents) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) clients.push_back({fd, {}, false});
      }
    }
    for (const Client& c : clients) ::close(c.fd);
  }

  // Silent: what comes is read and never answered. Else the
  // authentication's lines are answered until BEGIN, and then nothing.
  // False once the client has gone.
  bool hear(Client& client) {
    char buffer[4096];
    const ssize_t got = ::read(client.fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    if (kind_ == silent || client.begun) return true;
    client.heard.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = client.heard.find("\r\n")) != std::string::npos;) {
      std::string line = client.heard.substr(0, end);
      client.heard.erase(0, end + 2);
      if (!line.empty() && line[0] == '\0') line.erase(0, 1);
      std::string reply;
      if (line.starts_with("AUTH")) reply = "OK 0123456789abcdef0123456789abcdef\r\n";
      if (line.starts_with("NEGOTIATE_UNIX_FD")) reply = "AGREE_UNIX_FD\r\n";
      if (line.starts_with("BEGIN")) client.begun = true;
      if (!reply.empty()) (void)!::write(client.fd, reply.data(), reply.size());
      if (client.begun) break;
    }
    return true;
  }

  std::string address_;
  const Kind kind_;
  int listening_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace kravit_test
