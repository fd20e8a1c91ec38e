// The recording wrapped around every host: the sound and speech logs at the
// host's own time, the pictures it tells of, and what a launched program
// plays and says, which reaches the recording through the host.
#include "console/host/kit/recording_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/host/headless/headless_host.h"
#include "console/host/headless/script.h"
#include "support/test_files.h"

namespace console::host {
namespace {
namespace fs = std::filesystem;

struct Files {
  kravit_test::TemporaryDirectory dir{fs::temp_directory_path() / "kravit-recording-XXXXXX"};
  fs::path sound = dir.path() / "sound.log", speech = dir.path() / "speech.log",
           frames = dir.path() / "frames.log", colours = dir.path() / "colours.log";
  Recordings recordings() const {
    return {SoundLog(std::fopen(sound.c_str(), "w")), SpeechLog(std::fopen(speech.c_str(), "w")),
            frames.string(), colours.string()};
  }
};

// A launched program as the launch server serves it: its calls go to the
// host it was given.
TEST(RecordingHost, LogsAtTheHostsTimeAndWhatALaunchedProgramDoes) {
  Files files;
  ScriptOutlets outlets = native_outlets();
  outlets.launch = [](Host& shared, std::string_view, std::span<const Companion>) {
    shared.speaker_play({kUnitsPerSecond, kUnitsPerSecond, 880});
    shared.announce("из запущенной", Urgency::urgent);
    shared.speaker_cut(kUnitsPerSecond * 3 / 2);
  };
  auto host = recorded(std::make_unique<HeadlessHost>(parse_script("wait 100\n"), 0,
                                                      files.dir.path(), SoundLog(), outlets),
                       files.recordings());
  host->speaker_play({0, kUnitsPerSecond / 2, 440});
  host->speaker_play({kUnitsPerSecond / 2, kUnitsPerSecond * 4, 0});
  host->wait(kUnitsPerSecond);  // the first entry over, the second cut below
  host->speaker_cut(kUnitsPerSecond);
  host->announce("раз", Urgency::polite);
  host->launch("win.exe", {});
  host.reset();
  EXPECT_EQ(kravit_test::file_bytes(files.sound),
            "0.000000 0.500000 440.000000\n"
            "0.500000 0.500000 0.000000\n"
            "1.000000 0.500000 880.000000\n");
  EXPECT_EQ(kravit_test::file_bytes(files.speech),
            "1.000000\tpolite\tраз\n1.000000\turgent\tиз запущенной\n");
  // No host here tells of pictures shown: frame 0 alone.
  std::istringstream frames(kravit_test::file_bytes(files.frames));
  double seconds = 0;
  long number = -1;
  EXPECT_TRUE(frames >> seconds >> number);
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(frames >> seconds >> number);
  EXPECT_EQ(kravit_test::file_bytes(files.colours), "");
}

// A host that shows its pictures later tells of each one: numbered from 1,
// at the moment it gives, with its colours counted.
class ShowingHost final : public HeadlessHost {
 public:
  ShowingHost() : HeadlessHost({}, 0, ".") {}
  void on_picture_shown(PictureShown listener) override { shown_ = std::move(listener); }
  void show(std::chrono::system_clock::time_point at, std::vector<std::uint8_t> pixels) {
    shown_(at, pixels);
  }

 private:
  PictureShown shown_;
};

TEST(RecordingHost, NumbersThePicturesAHostShows) {
  Files files;
  auto showing = std::make_unique<ShowingHost>();
  ShowingHost& host = *showing;
  auto recording = recorded(std::move(showing), files.recordings());
  const std::chrono::system_clock::time_point at{std::chrono::microseconds(1'700'000'000'250'001)};
  host.show(at, {0, 1, 1, 15, 0x1F});
  host.show(at + std::chrono::seconds(1), std::vector<std::uint8_t>(4, 2));
  recording.reset();
  const std::string frames = kravit_test::file_bytes(files.frames);
  EXPECT_NE(frames.find(" 0\n1700000000.250001 1\n1700000001.250001 2\n"), std::string::npos)
      << frames;
  EXPECT_EQ(kravit_test::file_bytes(files.colours),
            "1 1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n"
            "2 0 0 4 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

}  // namespace
}  // namespace console::host
