// The launch server's side of the protocol against a program that sends
// values no program of ours would: each must end the session before the
// host is given anything of it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/host/remote/launch_server.h"
#include "console/host/remote/protocol.h"
#include "support/little_endian.h"

namespace console::host::remote {
namespace {

// Records what reaches it; its time stands at one second.
class RecordingHost : public Host {
 public:
  // Every range check sees this fixed time, so a deadline of kDay lies 86399 seconds ahead, just
  // inside a day.
  static constexpr Time kNow = kUnitsPerSecond;
  std::vector<std::string> calls;
  // Set by the test before the session starts and not changed during it; closed() reports it.
  bool closed_ = false;

  // Only the size and the number of pixels are recorded, which keeps a failure message short even
  // for 307200 pixels.
  void present(const Frame& frame) override {
    std::string pixels(frame.pixels.begin(), frame.pixels.end());
    calls.push_back("present " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                    " " + std::to_string(pixels.size()));
    // A pixel above 15 adds an entry that no case expects, so it fails the comparison.
    // PixelsMasked sends 0x1F (31), whose low four bits are 15.
    for (const std::uint8_t p : frame.pixels)
      if (p > 15) calls.push_back("unmasked pixel " + std::to_string(p));
  }
  // This and take_key answer with nothing and leave no entry, so calls to them cannot change a
  // result.
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override { return {}; }
  Time now() override { return kNow; }
  Time start_time_of_day() const override { return 0; }
  void wait(std::optional<Time> deadline) override {
    // A wait without a deadline is recorded as "wait -", which keeps it distinct from a deadline
    // of 0.
    calls.push_back("wait " + (deadline ? std::to_string(*deadline) : "-"));
  }
  void wait_between_polls(Time next_poll) override {
    calls.push_back("between polls " + std::to_string(next_poll));
  }
  void speaker_play(const SoundEntry& e) override {
    calls.push_back("play " + std::to_string(e.start) + " " + std::to_string(e.length) + " " +
                    std::to_string(e.frequency));
  }
  void speaker_cut(Time at) override { calls.push_back("cut " + std::to_string(at)); }
  bool closed() const override { return closed_; }
  void restore_display() override {}
  void show_error(std::string_view line) override { calls.push_back("error " + std::string(line)); }
  // The companions are left out of the entry, so the cases compare the name alone.
  void launch(std::string_view name, std::span<const Companion>) override {
    calls.push_back("launch " + std::string(name));
  }
  int run(const std::function<int()>& program) override { return program(); }
};

struct Message {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string what;
  Request kind;
  // Without the kind and length, which the test puts in front.
  std::string payload;
  std::vector<std::string> calls;  // what the host must be given
  bool closed = false;             // the host's state throughout
};
// Found by GoogleTest through the argument's namespace; a failure then shows the case's name
// instead of the bytes of the object.
void PrintTo(const Message& m, std::ostream* os) { *os << m.what; }

using kravit_test::le32;
using kravit_test::le64;
// The pixel count is given apart from the size so that the two can disagree. SizeThatWraps sends
// one pixel because 0xFFFFFFFF times itself is 1 in 32-bit arithmetic, so a wrapped product would
// match the payload.
std::string frame(std::uint32_t width, std::uint32_t height, std::size_t pixels,
                  std::uint8_t palette = 0, char pixel = 0) {
  // The 24 bytes before the pixels are two sizes of 4 and a palette of 16 entries, all given the
  // same value.
  return le32(width) + le32(height) + std::string(16, static_cast<char>(palette)) +
         std::string(pixels, pixel);
}

constexpr Time kDay = 24 * 3600 * kUnitsPerSecond;
// Positive as a signed 64-bit value, but two of them add up to 2^63, one more than such a value
// can hold; SoundFarAhead sends it as both start and length.
constexpr Time kFar = Time{1} << 62;

class ServeConnectionTest : public ::testing::TestWithParam<Message> {};

// The message is sent and the program's end of the socket closed: the
// server must end without a child to wait for.
TEST_P(ServeConnectionTest, GivesTheHostOnlyWhatIsInRange) {
  const Message& m = GetParam();
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // The kind and the payload's length come first, 4 bytes each: "start.exe" is announced with a
  // length of 9.
  std::string bytes = le32(static_cast<std::uint32_t>(m.kind)) +
                      le32(static_cast<std::uint32_t>(m.payload.size())) + m.payload;
  // Sending needs its own thread: a frame of some 300 kB can overfill the socket's buffer, and
  // send would then block until the server reads. The lambda holds references to bytes and
  // sockets, so both must outlive the join.
  std::thread program([&] {
    ::send(sockets[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(sockets[1], SHUT_WR);
  });
  RecordingHost host;
  host.closed_ = m.closed;
  // Runs on the test's own thread, so host.calls needs no lock.
  serve_connection(host, sockets[0], 0);
  ::close(sockets[0]);
  // Joined only after the server's end is closed: if the server stopped before reading everything,
  // that close releases a send still blocked, and MSG_NOSIGNAL turns the broken pipe into an error
  // instead of a signal.
  program.join();
  ::close(sockets[1]);
  // Compares order and number too, so an empty list demands that no recorded call was made.
  EXPECT_EQ(host.calls, m.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ServeConnectionTest,
    ::testing::Values(
        Message{
            "EgaFrame", Request::present, frame(640, 350, 640 * 350), {"present 640x350 224000"}},
        Message{
            "VgaFrame", Request::present, frame(640, 480, 640 * 480), {"present 640x480 307200"}},
        Message{"TextState", Request::present, frame(0, 0, 0), {"present 0x0 0"}},
        Message{"ModesWidthNotItsHeight", Request::present, frame(640, 400, 640 * 400), {}},
        Message{"SizeThatWraps", Request::present, frame(0xFFFFFFFF, 0xFFFFFFFF, 1), {}},
        Message{"NoSuchMode", Request::present, frame(320, 200, 320 * 200), {}},
        Message{"PaletteBeyondEga", Request::present, frame(640, 350, 640 * 350, 64), {}},
        Message{"PixelsMasked",
                Request::present,
                frame(640, 350, 640 * 350, 0, '\x1F'),
                {"present 640x350 224000"}},
        Message{
            "WaitWithinADay", Request::wait, "\x01" + le64(kDay), {"wait " + std::to_string(kDay)}},
        Message{"WaitTooFar", Request::wait, "\x01" + le64(kFar), {}},
        Message{"WaitBeforeTheStart", Request::wait, "\x01" + le64(-1), {}},
        Message{"PollsWithinADay",
                Request::wait_between_polls,
                le64(kDay),
                {"between polls " + std::to_string(kDay)}},
        Message{"PollsTooFar", Request::wait_between_polls, le64(kFar), {}},
        Message{"PollsBeforeTheStart", Request::wait_between_polls, le64(-1), {}},
        Message{"SoundFarAhead", Request::speaker_play, le64(kFar) + le64(kFar) + le64(440), {}},
        Message{"SoundBeforeTheStart", Request::speaker_play, le64(-1) + le64(1) + le64(440), {}},
        Message{"SoundOfNegativeLength", Request::speaker_play, le64(0) + le64(-1) + le64(440), {}},
        Message{"NegativeFrequency", Request::speaker_play, le64(0) + le64(1) + le64(-1), {}},
        Message{"CutFarAhead", Request::speaker_cut, le64(kFar), {}},
        Message{"CutBeforeTheStart", Request::speaker_cut, le64(-1), {}},
        Message{"Launch", Request::launch, "start.exe", {"launch start.exe"}},
        // Once closed, nothing more starts, and no error may hold the exit.
        Message{"LaunchAfterTheClose", Request::launch, "start.exe", {}, true},
        Message{"Error", Request::show_error, "Error 53", {"error Error 53"}},
        Message{"ErrorAfterTheClose", Request::show_error, "Error 53", {}, true}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace console::host::remote
