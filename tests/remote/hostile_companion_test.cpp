// Launched programs that do not let go once the host has been closed: each
// keeps asking (or sending, or not reading) in its own way, and each must
// be let go, killed and reaped within the grace from the close, however
// often it asks. The program is a real child process on a socketpair.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "console/host/remote/launch_server.h"
#include "console/host/remote/protocol.h"

namespace console::host::remote {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The host closes this long after it was made: long enough for every
// program below to be well into what it does.
constexpr auto kOpenFor = 300ms;
// The grace is half a second; this leaves room for a busy machine.
constexpr auto kPromptly = 3s;
// Every program gives up by itself after this, so that none outlives a
// failed run by much.
constexpr auto kGivesUpAfter = 20s;

// Real time, and closed from a set moment on; waits sleep until their
// deadline or the close.
class ClosingHost : public Host {
 public:
  Clock::time_point closes_at() const { return closes_at_; }

  void present(const Frame&) override {}
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override { return {}; }
  Time now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started_).count() *
           kUnitsPerSecond / 1'000'000'000;
  }
  Time start_time_of_day() const override { return 0; }
  void wait(std::optional<Time> deadline) override {
    auto until = closes_at_;
    if (deadline)
      until = std::min(
          until, started_ + std::chrono::nanoseconds(*deadline * 1'000'000'000 / kUnitsPerSecond));
    std::this_thread::sleep_until(until);
  }
  void speaker_play(const SoundEntry&) override {}
  void speaker_cut(Time) override {}
  bool closed() const override { return Clock::now() >= closes_at_; }
  void restore_display() override {}
  void show_error(std::string_view) override {}
  void launch(std::string_view, std::span<const Companion>) override {}
  int run(const std::function<int()>& program) override { return program(); }

 private:
  Clock::time_point started_ = Clock::now();
  Clock::time_point closes_at_ = started_ + kOpenFor;
};

// --- the programs, as a child process runs them on its end of the socket ---

bool in_time(Clock::time_point since) { return Clock::now() - since < kGivesUpAfter; }

// A request and its reply, whose news are read only for the host's time;
// nothing once the host has gone.
std::optional<Time> call(int fd, Writer request) {
  if (!request.send(fd)) return std::nullopt;
  auto reply = Reader::receive_reply(fd);
  if (!reply) return std::nullopt;
  reply->get8();  // closed, which these programs do not care about
  return reply->get64();
}

void polls_every_5_ms(int fd) {
  const auto started = Clock::now();
  call(fd, Writer(Request::hello));
  while (in_time(started) && call(fd, Writer(Request::poll))) std::this_thread::sleep_for(5ms);
}

void waits_38_us_in_a_loop(int fd) {
  const auto started = Clock::now();
  constexpr Time k38us = 38 * kUnitsPerSecond / 1'000'000;
  for (auto now = call(fd, Writer(Request::hello)); now && in_time(started);) {
    Writer wait(Request::wait);
    wait.put8(1);
    wait.put64(*now + k38us);
    now = call(fd, std::move(wait));
  }
}

void floods_presents(int fd) {
  const auto started = Clock::now();
  call(fd, Writer(Request::hello));
  for (bool sent = true; sent && in_time(started);) {
    Writer present(Request::present);
    present.put32(640);
    present.put32(350);
    present.put_bytes(std::string(16 + 640 * 350, '\0'));
    sent = present.send(fd);
  }
}

// Asks and asks, and never reads what comes back; true once the host has
// stopped taking its requests.
bool asks_without_reading(int fd, Clock::time_point started) {
  Writer(Request::hello).send(fd);
  while (in_time(started))
    if (!Writer(Request::poll).send(fd)) return true;
  return false;
}

// ... and lives on after that, as long as it likes.
void never_reads_replies(int fd) {
  const auto started = Clock::now();
  if (asks_without_reading(fd, started))
    while (in_time(started)) std::this_thread::sleep_for(10ms);
}

// Ends at once, leaving behind a process of its own that holds the socket.
void leaves_a_grandchild_that_never_reads(int fd) {
  if (::fork() == 0) {
    asks_without_reading(fd, Clock::now());
    ::_exit(0);
  }
}

struct Hostile {
  std::string name;
  void (*program)(int fd);
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileCompanionTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileCompanionTest, IsKilledAndReapedWithinTheGraceAfterTheClose) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ClosingHost host;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(sockets[0]);
    GetParam().program(sockets[1]);
    ::_exit(0);
  }
  ::close(sockets[1]);
  serve_connection(host, sockets[0], child);
  const auto ended = Clock::now();
  ::close(sockets[0]);

  EXPECT_LT(ended - host.closes_at(), kPromptly);
  // Reaped already: there is no child of that number left to wait for.
  errno = 0;
  const pid_t waited = ::waitpid(child, nullptr, WNOHANG);
  EXPECT_TRUE(waited == -1 && errno == ECHILD) << "the program was left unreaped or running";
  if (waited == 0) ::kill(child, SIGKILL), ::waitpid(child, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileCompanionTest,
                         ::testing::Values(Hostile{"PollsEvery5ms", polls_every_5_ms},
                                           Hostile{"Waits38usInALoop", waits_38_us_in_a_loop},
                                           Hostile{"FloodsPresents", floods_presents},
                                           Hostile{"NeverReadsReplies", never_reads_replies},
                                           Hostile{"LeavesAGrandchildThatNeverReads",
                                                   leaves_a_grandchild_that_never_reads}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace console::host::remote
