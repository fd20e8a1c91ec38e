/*
 * Wraps a host so that its sound, speech and shown pictures are also written to logs, while the
 * program's calls pass through to it. Sound and speech are logged from the calls the program
 * makes, pictures from a listener the host calls back. The sound log is told the host's time after
 * each wait and before each new speaker entry, and is finished once the run returns. Sound and
 * speech logs arrive already opened in Recordings; the picture logs are opened when the wrapper is
 * built.
 */
#include "recording_host.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "clock.h"

namespace console::host {

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// An empty path means the log is off and gives a null file, which the users of it test for.
// Opening for append keeps what an earlier run wrote.
File append_to(const std::string& path, const char* what) {
  if (path.empty()) return nullptr;
  File file(std::fopen(path.c_str(), "a"));
  if (!file) throw std::runtime_error(std::string("cannot write the ") + what + " " + path);
  return file;
}

void log_frame(std::FILE* log, std::chrono::system_clock::time_point at, long number) {
  const long long us =
      std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  // The remainder is padded to six digits: 12000345 microseconds print as 12.000345, not 12.345.
  std::fprintf(log, "%lld.%06lld %ld\n", us / 1000000, us % 1000000, number);
  std::fflush(log);
}

void log_colours(std::FILE* log, long number, std::span<const std::uint8_t> pixels) {
  std::array<long, 16> counts{};
  // The mask keeps the index inside the 16 counts: 0x1F is counted as colour 15.
  for (const std::uint8_t index : pixels) ++counts[index & 0x0F];
  std::fprintf(log, "%ld", number);
  for (const long count : counts) std::fprintf(log, " %ld", count);
  std::fprintf(log, "\n");
  std::fflush(log);
}

// Every call goes on to the host; the sound log follows its clock, an
// entry written once the host's time has passed its end (or cut there).
class RecordingHost final : public Host {
 public:
  RecordingHost(std::unique_ptr<Host> host, Recordings recordings)
      : host_(std::move(host)),
        sound_(std::move(recordings.sound)),
        speech_(std::move(recordings.speech)) {
    host_->serve_launched_through(*this);
    frames_ = append_to(recordings.frames_path, "frame log");
    colours_ = append_to(recordings.colours_path, "frame colour log");
    if (frames_) {
      // The wall time now, less the time the host's clock has run, is when that clock read zero:
      // 100 s less 2 s puts frame 0 at 98 s.
      const auto since_start = std::chrono::nanoseconds(nanoseconds_from_units(host_->now()));
      log_frame(frames_.get(),
                std::chrono::system_clock::now() -
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(since_start),
                0);
    }
    // Called on whatever thread shows the pictures; only these files and
    // the count are touched there.
    if (frames_ || colours_)
      host_->on_picture_shown(
          [this](std::chrono::system_clock::time_point at, std::span<const std::uint8_t> pixels) {
            // Counted once, before either log, so both give the picture the same number; the first
            // is 1, as 0 marks the clock's start.
            ++pictures_shown_;
            if (frames_) log_frame(frames_.get(), at, pictures_shown_);
            if (colours_) log_colours(colours_.get(), pictures_shown_, pixels);
          });
  }
  ~RecordingHost() override {
    // The host first: its sound device plays out what it holds, and no
    // picture is shown after. A host never run still has its sound
    // written; a failure then has no run left to fail.
    host_.reset();
    try {
      // Nothing may leave a destructor: an exception escaping here would end the process.
      sound_.finish();
    } catch (const std::exception&) {
    }
  }
  // The picture listener holds this object's address, so the object must stay where it was built.
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  void present(const Frame& frame) override { host_->present(frame); }
  std::optional<std::chrono::nanoseconds> picture_interval() const override {
    return host_->picture_interval();
  }
  std::optional<KeyPress> take_key() override { return host_->take_key(); }
  Time now() override { return host_->now(); }
  Time start_time_of_day() const override { return host_->start_time_of_day(); }
  void wait(std::optional<Time> deadline) override {
    host_->wait(deadline);
    sound_.played_until(host_->now());
  }
  void wait_between_polls(Time next_poll) override {
    host_->wait_between_polls(next_poll);
    sound_.played_until(host_->now());
  }
  void speaker_play(const SoundEntry& entry) override {
    // The log is brought up to the present before the new entry goes in.
    sound_.played_until(host_->now());
    sound_.play(entry);
    host_->speaker_play(entry);
  }
  void speaker_cut(Time at) override {
    // The cut is logged at the time the program gives, not at the host's time now.
    sound_.cut(at);
    host_->speaker_cut(at);
  }
  bool closed() const override { return host_->closed(); }
  void restore_display() override { host_->restore_display(); }
  void show_error(std::string_view line) override { host_->show_error(line); }
  void launch(std::string_view name, std::span<const Companion> companions) override {
    host_->launch(name, companions);
  }
  void announce(std::string_view text, Urgency urgency) override {
    // Logged whether or not speech is on, stamped with the host's time.
    speech_.say(host_->now(), text, urgency);
    host_->announce(text, urgency);
  }
  void echo(Echo what, std::string_view text) override { host_->echo(what, text); }
  void columns_named(std::span<const ColumnName> names) override { host_->columns_named(names); }
  bool speech_on() const override { return host_->speech_on(); }
  void keys_trapped(std::span<const std::uint8_t> scan_codes) override {
    host_->keys_trapped(scan_codes);
  }
  void game_in_progress(bool playing) override { host_->game_in_progress(playing); }
  // The sound still queued at the end counts as played: a log that cannot
  // take it throws, the run's failure.
  int run(const std::function<int()>& program) override {
    // If run throws, the finish below is skipped and the destructor does it instead, dropping any
    // failure of the log.
    const int status = host_->run(program);
    sound_.finish();
    return status;
  }
  void serve_launched_through(Host& outer) override { host_->serve_launched_through(outer); }
  void on_picture_shown(PictureShown listener) override {
    host_->on_picture_shown(std::move(listener));
  }

 private:
  std::unique_ptr<Host> host_;
  SoundLog sound_;
  SpeechLog speech_;
  File frames_;
  File colours_;
  long pictures_shown_ = 0;
};

}  // namespace

Recordings Recordings::from_environment(const Environment& environment) {
  Recordings recordings;
  recordings.sound = SoundLog::from_environment(environment);
  recordings.speech = SpeechLog::from_environment(environment);
  recordings.frames_path = environment.kravit_frame_log.value_or("");
  recordings.colours_path = environment.kravit_frame_colours.value_or("");
  return recordings;
}

// The caller gives up the host for good: if a picture log cannot be opened, the constructor throws
// and the host is destroyed with the half-built wrapper.
std::unique_ptr<Host> recorded(std::unique_ptr<Host> host, Recordings recordings) {
  return std::make_unique<RecordingHost>(std::move(host), std::move(recordings));
}

}  // namespace console::host
