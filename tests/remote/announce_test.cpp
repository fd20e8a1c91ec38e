// A launched program's spoken lines over the launch protocol: they reach
// the launching program's host with their urgency, after the picture they
// are about; and bytes no program of ours would send are made safe (UTF-8,
// one line, a bounded length) or end the session as any malformed message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/host/remote/client_host.h"
#include "console/host/remote/launch_server.h"
#include "console/host/remote/protocol.h"
#include "support/little_endian.h"

namespace console::host::remote {
namespace {

// Keeps the pictures and lines that reach it, in order; closed once
// `open_for` have.
class ListeningHost : public Host {
 public:
  std::vector<std::string> calls;
  std::size_t open_for = SIZE_MAX;

  void present(const Frame& frame) override {
    calls.push_back("present " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
  void announce(std::string_view text, Urgency urgency) override {
    calls.push_back(std::string(urgency == Urgency::urgent ? "urgent " : "polite ") +
                    std::string(text));
  }
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override { return {}; }
  Time now() override { return kUnitsPerSecond; }
  Time start_time_of_day() const override { return 0; }
  void wait(std::optional<Time>) override {}
  void wait_between_polls(Time) override {}
  void speaker_play(const SoundEntry&) override {}
  void speaker_cut(Time) override {}
  bool closed() const override { return calls.size() >= open_for; }
  void restore_display() override {}
  void show_error(std::string_view) override {}
  void launch(std::string_view, std::span<const Companion>) override {}
  int run(const std::function<int()>& program) override { return program(); }
};

// The launched program's own host, on one end of a socket pair whose other
// end the launching side serves.
TEST(AnnounceOverTheProtocol, ReachesTheCallersHostWithItsUrgencyAfterItsPicture) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  Environment environment;
  environment.kravit_host_socket = std::to_string(sockets[1]);
  ListeningHost backend;
  std::thread server([&] { serve_connection(backend, sockets[0], 0); });
  {
    const std::unique_ptr<Host> program = make_client_host_from_environment(environment);
    EXPECT_NE(program, nullptr);
    if (program) {
      const std::vector<std::uint8_t> pixels(640 * 350, 1);
      program->present({640, 350, pixels, {}, {}});
      program->announce("Кравит. Нажмите любую клавишу, чтобы пропустить заставку.",
                        Urgency::polite);
      program->announce("Игра, 2 из 4", Urgency::urgent);
    } else {
      ::close(sockets[1]);
    }
  }  // the program ends: its socket closes, and the server with it
  server.join();
  ::close(sockets[0]);
  EXPECT_EQ(backend.calls, (std::vector<std::string>{
                               "present 640x350",
                               "polite Кравит. Нажмите любую клавишу, чтобы пропустить заставку.",
                               "urgent Игра, 2 из 4"}));
}

using kravit_test::le32;
using namespace std::string_literals;

std::string announce_message(const std::string& payload) {
  return le32(static_cast<std::uint32_t>(Request::announce)) +
         le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

const std::string kPolite = "\0"s;  // the urgency byte
const std::string kUrgent = "\x01";
const std::string kGoodLine = "polite после";

// What the host is given of a message and a good line after it: the good
// line is missing where the message ended the session.
std::vector<std::string> served(const std::string& payload, std::size_t open_for = SIZE_MAX) {
  int sockets[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const std::string bytes = announce_message(payload) + announce_message("\0после"s);
  std::thread program([&] {
    ::send(sockets[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(sockets[1], SHUT_WR);
  });
  ListeningHost host;
  host.open_for = open_for;
  serve_connection(host, sockets[0], 0);
  ::close(sockets[0]);  // a sender held up by a long message is let go
  program.join();
  ::close(sockets[1]);
  return host.calls;
}

struct Hostile {
  std::string what;
  std::string payload;             // the urgency byte, then the text
  std::vector<std::string> calls;  // what the host must be given
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.what; }

class HostileAnnounceTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileAnnounceTest, IsMadeSafeOrEndsTheSession) {
  EXPECT_EQ(served(GetParam().payload), GetParam().calls);
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Messages, HostileAnnounceTest,
    ::testing::Values(
        Hostile{"Polite", kPolite + "Игра, 2 из 4", {"polite Игра, 2 из 4", kGoodLine}},
        Hostile{"Urgent", kUrgent + "Игра, 2 из 4", {"urgent Игра, 2 из 4", kGoodLine}},
        // A lone lead byte, an overlong form, a stray continuation, a cut
        // sequence: each a replacement character.
        Hostile{"IllFormedUtf8",
                kPolite + "\xFF\xC0\xAF а\xE2\x82",
                {"polite " + kReplacement + kReplacement + kReplacement + " а" + kReplacement,
                 kGoodLine}},
        Hostile{"Nul", kPolite + "а\0б"s, {"polite а" + kReplacement + "б", kGoodLine}},
        // A speech log keeps one line a message.
        Hostile{
            "TabsAndLineEnds", kPolite + "раз\tдва\r\nтри\n", {"polite раз два  три ", kGoodLine}},
        // A terminal's sequences go whole, as do other controls; a line
        // left saying nothing is not passed on, urgent or not (it would
        // cut off what is being said).
        Hostile{"OnlyControls", kPolite + "\x1B[1m\x7F\x08", {kGoodLine}},
        Hostile{"OnlyAClearScreen", kUrgent + "\x1B[2J\x1B[H", {kGoodLine}},
        Hostile{"TerminalSequences",
                kPolite + "\x1B[2J\x1B]0;Кравит\x07Кот \x1B[1;31mрыжий\x1B[0m.\x07",
                {"polite Кот рыжий.", kGoodLine}},
        Hostile{"TitleEndedByST", kPolite + "\x1B]2;заголовок\x1B\\да", {"polite да", kGoodLine}},
        Hostile{"TitleNeverEnded", kPolite + "да\x1B]0;заголовок", {"polite да", kGoodLine}},
        Hostile{"OtherEscapes",
                kPolite + "\x1B"
                          "7да\x1B"
                          "8\x1B(B\x1B=",
                {"polite да", kGoodLine}},
        Hostile{"EightBitControls",
                kPolite + "\xC2\x9B" + "31mда\xC2\x9D" + "0;t\xC2\x9C\xC2\x85нет",
                {"polite да нет", kGoodLine}},
        // Formatting nobody hears that could turn the words around or
        // hide them.
        Hostile{"DirectionOverrides",
                kPolite + "\xE2\x80\xAE" + "абв\xE2\x80\xAC \xE2\x80\xAA" + "где\xE2\x80\xAC",
                {"polite абв где", kGoodLine}},
        Hostile{"IsolatesAndMarks",
                kPolite + "\xE2\x81\xA6" + "а\xE2\x81\xA9\xE2\x81\xA7" + "б\xE2\x81\xA8" +
                    "\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C" + "в",
                {"polite абв", kGoodLine}},
        Hostile{"InvisibleCharacters",
                kPolite + "\xEF\xBB\xBF" + "ко\xE2\x80\x8Bт\xE2\x80\x8C\xE2\x80\x8D\xC2\xAD" +
                    "\xE2\x81\xA0",
                {"polite кот", kGoodLine}},
        // Taking out a character never joins its neighbours' bytes into
        // one (here into U+202E).
        Hostile{"NothingJoinedAcrossARemoval",
                kPolite + "\xE2\xE2\x80\x8B\x80\xAE",
                {"polite " + kReplacement + kReplacement + kReplacement, kGoodLine}},
        Hostile{
            "LineSeparators", kPolite + "раз\xE2\x80\xA8" + "два", {"polite раз два", kGoodLine}},
        Hostile{"UrgencySeven", "\x07Игра", {}}, Hostile{"NoUrgency", "", {}},
        // Longer than any message of the protocol: malformed.
        Hostile{"AMebibyte", kPolite + std::string(1 << 20, 'a'), {}}),
    [](const auto& info) { return info.param.what; });

// Within the protocol's largest message but far past what a line may be:
// cut at a character, ended by an ellipsis, at most 2 KiB.
TEST(HostileAnnounce, ALongTextIsCutAtACharacter) {
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += "ая";
  const std::vector<std::string> calls = served(kPolite + text);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], kGoodLine);
  const std::string said = calls[0].substr(std::string("polite ").size());
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_LE(said.size(), 2048u);
  EXPECT_GT(said.size(), 2000u);
  ASSERT_TRUE(said.ends_with(ellipsis)) << said;
  const std::string kept = said.substr(0, said.size() - ellipsis.size());
  EXPECT_EQ(kept.size() % 2, 0u) << "cut inside a character";
  EXPECT_TRUE(text.starts_with(kept));
}

// A text whose start is sequences past the longest line still says its
// words: they are taken out before the line is cut.
TEST(HostileAnnounce, SequencesAreTakenOutBeforeTheLineIsCut) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\x1B[0m";
  EXPECT_EQ(served(kPolite + text + "да"), (std::vector<std::string>{"polite да", kGoodLine}));
}

// Once the host has been closed the player has left: a launched program's
// lines, however many and however urgent, are not passed on.
TEST(HostileAnnounce, NothingIsPassedOnOnceTheHostIsClosed) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  std::string bytes = announce_message(kPolite + "до");
  bytes += announce_message(kUrgent + "первая после");
  for (int i = 0; i < 599; ++i) bytes += announce_message(kPolite + "после " + std::to_string(i));
  std::thread program([&] {
    ::send(sockets[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(sockets[1], SHUT_WR);
  });
  ListeningHost host;
  host.open_for = 1;
  serve_connection(host, sockets[0], 0);
  ::close(sockets[0]);
  program.join();
  ::close(sockets[1]);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"polite до"}));
}

}  // namespace
}  // namespace console::host::remote
