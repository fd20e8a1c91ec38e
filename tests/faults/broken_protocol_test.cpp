// A lost.exe that speaks the host's protocol, says hello, then sends one
// message the host must refuse and stays alive. The game must treat it as a
// program that is not ours: time goes on, and once the script has ended it
// is killed after a short grace, not waited on for as long as it sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "fault_fixture.h"
#include "support/little_endian.h"

namespace kravit_fault {
namespace {

namespace fs = std::filesystem;

struct BrokenMessage {
  std::string name;
  std::string bytes;  // sent after the hello
};
void PrintTo(const BrokenMessage& b, std::ostream* os) { *os << b.name; }

// The sleep is far longer than the test may take, so a game that waits for
// it shows.
constexpr int kSleepSeconds = 30;
constexpr auto kPromptly = std::chrono::seconds(10);

using kravit_test::le32;
using kravit_test::le64;
// The bytes as printf(1) escapes, for the shell script.
std::string escaped(const std::string& bytes) {
  std::string out;
  char octal[8];
  for (const char c : bytes) {
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
    out += octal;
  }
  return out;
}

class BrokenProtocolTest : public ::testing::TestWithParam<BrokenMessage> {};

TEST_P(BrokenProtocolTest, TheGameGoesOnAndEndsWithoutWaitingForIt) {
  GameDirectory dir;
  dir.install_shipped_files();
  const auto pid_file = dir.io() / "lost.pid";
  const auto log = dir.io() / "sound.log";
  // A hello (kind 1, empty), then the broken message, on the socket's fd 3.
  std::ofstream(dir.game() / "lost.exe") << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\n"
                                         << "printf '" << escaped(le32(1) + le32(0)) << "' >&3\n"
                                         << "printf '" << escaped(GetParam().bytes) << "' >&3\n"
                                         << "exec sleep " << kSleepSeconds << "\n";
  fs::permissions(dir.game() / "lost.exe", fs::perms::owner_all);
  Launch launch;
  launch.script = kIntoGame + "key F10\nkey Enter\nshot " + dir.shot_path("lost.png") + "\n";
  launch.environment.emplace_back("KRAVIT_SOUND_LOG", log.string());
  const Outcome o = dir.run(launch);
  // From lost.exe's start (when it wrote its pid) to the game's end, which
  // does not count how slowly the game reached it.
  std::error_code never_ran;
  const auto took = fs::file_time_type::clock::now() - fs::last_write_time(pid_file, never_ran);

  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_LT(took, kPromptly) << "the game waited for lost.exe to end of itself";
  // The script went on while lost.exe lived: the shot it takes then exists.
  EXPECT_TRUE(fs::exists(dir.shot_path("lost.png")));
  // Nothing lost.exe sent after the broken message reached the speaker.
  std::ifstream lines(log);
  double start = 0, length = 0, frequency = 0;
  while (lines >> start >> length >> frequency) {
    EXPECT_LT(start + length, 24 * 3600.0) << "a speaker entry from lost.exe was played";
    EXPECT_GE(start, 0);
    EXPECT_GE(length, 0);
  }

  const RecordedProcess lost = end_recorded_process(pid_file);
  ASSERT_TRUE(lost.ran) << "lost.exe never ran";
  EXPECT_FALSE(lost.was_running) << "lost.exe was left running";
}

// A message as the host reads it: its kind and length, then the payload.
std::string message(std::uint32_t kind, const std::string& payload) {
  return le32(kind) + le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BrokenProtocolTest,
    ::testing::Values(
        // A present (kind 2) claiming 2 GB, with none of it sent.
        BrokenMessage{"LengthOfTwoGigabytes", le32(2) + le32(0x7fffffff)},
        // A present claiming 100 bytes, and sending none.
        BrokenMessage{"PayloadNeverSent", le32(2) + le32(100)},
        // A present of 0xFFFFFFFF x 0xFFFFFFFF, whose product wraps to its one pixel.
        BrokenMessage{"FrameSizeThatWraps",
                      message(2, le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + std::string(17, '\0'))},
        // A speaker entry (kind 7) at 2^62 for 2^62, of 440 Hz.
        BrokenMessage{"SoundFarAhead",
                      message(7, le64(std::int64_t{1} << 62) + le64(std::int64_t{1} << 62) +
                                     le64(440'000'000))}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kravit_fault
