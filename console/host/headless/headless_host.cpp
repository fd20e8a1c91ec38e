// The virtual clock only moves while the program waits: then the script
// takes its turn, handing over keys, taking shots, or letting time pass
// up to the program's own deadline.
#include "headless_host.h"

namespace console::host {

HeadlessHost::HeadlessHost(std::vector<Command> script, Time start_time_of_day,
                           std::filesystem::path base_directory, SoundLog sound_log,
                           ScriptOutlets outlets, SpeechLog speech_log)
    : script_(std::move(script)),
      start_time_of_day_(start_time_of_day),
      base_directory_(std::move(base_directory)),
      sound_log_(std::move(sound_log)),
      outlets_(std::move(outlets)),
      speech_log_(std::move(speech_log)) {}

void HeadlessHost::advance_clock(Time to) {
  // The maximum keeps the clock from running backwards, and the sound log is brought to the same
  // moment.
  clock_ = std::max(clock_, to);
  sound_log_.played_until(clock_);
}

void HeadlessHost::present(const Frame& frame) {
  width_ = frame.width;
  height_ = frame.height;
  // The frame only borrows its pixels, so they are copied here for a shot taken later.
  pixels_.assign(frame.pixels.begin(), frame.pixels.end());
  palette_ = frame.palette;
}

std::optional<KeyPress> HeadlessHost::take_key() {
  if (next_key_ == keys_.size()) return std::nullopt;
  const KeyPress key = keys_[next_key_++];
  // Taken keys stay in the vector behind the index; both are reset together once the last one is
  // out.
  if (next_key_ == keys_.size()) keys_.clear(), next_key_ = 0;
  return key;
}

void HeadlessHost::wait(std::optional<Time> deadline) {
  while (!closed_) {
    if (outlets_.let_host_run) outlets_.let_host_run();
    if (deadline && *deadline <= clock_) return;
    if (wait_until_) {
      if (deadline && *deadline <= *wait_until_) {
        advance_clock(*deadline);
        return;
      }
      advance_clock(*wait_until_);
      wait_until_.reset();
    }
    if (run_next_command()) return;  // keys handed over: the program runs on
  }
}

// Polled a tick at a time, the program would see only its polls come back
// empty until a key comes: so the clock goes at once to where the script
// hands one over, taking any shot on the way at its own time.
void HeadlessHost::wait_between_polls(Time) { wait(std::nullopt); }

bool HeadlessHost::run_next_command() {
  if (next_command_ == script_.size()) {
    closed_ = true;  // the end of the script is an `end`
    return false;
  }
  const Command& command = script_[next_command_++];
  switch (command.kind) {
    case Command::Kind::keys:
      keys_.insert(keys_.end(), command.keys.begin(), command.keys.end());
      return true;
    case Command::Kind::wait:
      wait_until_ = clock_ + command.ticks * kUnitsPerTick;
      break;
    case Command::Kind::shot: {
      std::filesystem::path path(command.path);
      if (path.is_relative()) path = base_directory_ / path;
      outlets_.shot(path, {width_, height_, pixels_, palette_, {}});
      break;
    }
    case Command::Kind::end:
      closed_ = true;
      break;
  }
  return false;
}

void HeadlessHost::launch(std::string_view name, std::span<const Companion> companions) {
  outlets_.launch(*shared_as_, name, companions);
}

}  // namespace console::host
