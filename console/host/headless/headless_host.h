// The headless host: a script of keys, a virtual clock, PNG shots.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../host.h"
#include "../kit/companions.h"
#include "../kit/environment.h"
#include "../kit/sound_log.h"
#include "../kit/speech_log.h"
#include "../kit/time_of_day.h"
#include "script.h"

namespace console::host {

// Where a script's shots and a program's launches go: PNG files and
// programs started beside it on this machine, or whatever a host that runs
// the same script elsewhere (a browser page) does with them. A host that
// must not be held for long at a time (a page, which stops answering) is
// given a turn each time the program waits.
struct ScriptOutlets {
  std::function<void(const std::filesystem::path&, const Frame&)> shot;
  LaunchFunction launch;
  std::function<void()> let_host_run = {};
};

// PNG files and launched processes (headless_environment.cpp), found on
// `search_path` (PATH's value) after the current directory.
ScriptOutlets native_outlets(std::optional<std::string> search_path = std::nullopt);

class HeadlessHost : public Host {
 public:
  HeadlessHost(std::vector<Command> script, Time start_time_of_day,
               std::filesystem::path base_directory, SoundLog sound_log = SoundLog(),
               ScriptOutlets outlets = native_outlets(), SpeechLog speech_log = SpeechLog());
  // A host never run still writes what it heard; a failure then has no
  // run left to fail.
  ~HeadlessHost() override {
    try {
      sound_log_.finish();
    } catch (const std::exception&) {
    }
  }

  void present(const Frame& frame) override;
  // Shots are taken while the program waits: every picture is whole then.
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override;
  Time now() override { return clock_; }
  Time start_time_of_day() const override { return start_time_of_day_; }
  void wait(std::optional<Time> deadline) override;
  // Nothing but a key changes what the program does, so the clock goes
  // straight on to the script's next key (or its end): a long wait costs
  // no more than a short one.
  void wait_between_polls(Time next_poll) override;
  void speaker_play(const SoundEntry& entry) override { sound_log_.play(entry); }
  void speaker_cut(Time at) override { sound_log_.cut(at); }
  void announce(std::string_view text, Urgency urgency) override {
    speech_log_.say(clock_, text, urgency);
  }
  // A script's run has its speech listened to when a speech log is kept,
  // by this host or by the recording around it.
  bool speech_on() const override { return speech_log_.active() || speech_listened_; }
  void listen_to_speech() { speech_listened_ = true; }
  bool closed() const override { return closed_; }
  void restore_display() override {}
  void show_error(std::string_view) override {}
  void launch(std::string_view name, std::span<const Companion> companions) override;
  // The sound still queued at the end counts as played: a log that cannot
  // take it throws, the run's failure.
  int run(const std::function<int()>& program) override {
    const int status = program();
    sound_log_.finish();
    return status;
  }
  void serve_launched_through(Host& outer) override { shared_as_ = &outer; }

  // For tests: a key press as if the user typed it now.
  void press(KeyPress key) { keys_.push_back(key); }
  // The frame as last presented, palette applied later by the shot.
  const std::vector<std::uint8_t>& shown_pixels() const { return pixels_; }

 private:
  bool run_next_command();  // true when it handed keys over
  void advance_clock(Time to);

  std::vector<Command> script_;
  std::size_t next_command_ = 0;
  Time start_time_of_day_;
  std::filesystem::path base_directory_;
  Time clock_ = 0;
  std::optional<Time> wait_until_;  // the end of the script's current `wait`
  bool closed_ = false;
  std::vector<KeyPress> keys_;
  std::size_t next_key_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<std::uint8_t, 16> palette_{};
  SoundLog sound_log_;
  ScriptOutlets outlets_;
  SpeechLog speech_log_;
  Host* shared_as_ = this;  // what launched programs are served through
  bool speech_listened_ = false;
};

// The host the environment's KRAVIT_SCRIPT and KRAVIT_CLOCK describe (for
// any program), launching programs found on its PATH.
std::unique_ptr<Host> make_headless_host_from_environment(std::string_view program_name,
                                                          const Environment& environment);

}  // namespace console::host
