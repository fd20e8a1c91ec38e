// The virtual clock only moves while the program waits: then the script
// takes its turn, handing over keys, taking shots, or letting time pass
// up to the program's own deadline.
#include "headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "../remote/launch_server.h"
#include "../png_writer.h"

namespace console::host {

HeadlessHost::HeadlessHost(std::vector<Command> script, Time start_time_of_day,
                           std::filesystem::path base_directory, SoundLog sound_log)
    : script_(std::move(script)),
      start_time_of_day_(start_time_of_day),
      base_directory_(std::move(base_directory)),
      sound_log_(std::move(sound_log)) {}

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

// Alternates between finishing the script's current wait and running its next command. With a
// script wait of 5 ticks from 0 and a deadline at 2, the clock stops at 2 and the remainder stays
// pending; a following call with a deadline at 8 moves to 5 and then runs the next command.
void HeadlessHost::wait(std::optional<Time> deadline) {
  while (!closed_) {
    // Checked on every turn, so a deadline already reached returns without using up any of the
    // script.
    if (deadline && *deadline <= clock_) return;
    if (wait_until_) {
      // On a tie the program's deadline wins and the script's wait stays set, to be completed by a
      // later call.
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

// Runs one command. False means that no keys were handed over, and wait() then loops to look at
// the closed flag and any new script wait.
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
      // Only the end is noted here; wait() moves the clock, so that the program's deadlines on the
      // way are met.
      wait_until_ = clock_ + command.ticks * kUnitsPerTick;
      break;
    case Command::Kind::shot: {
      std::filesystem::path path(command.path);
      if (path.is_relative()) path = base_directory_ / path;
      // Uses the copy from the last present() and takes no virtual time; a failed write throws out
      // of wait().
      write_png(path, {width_, height_, pixels_, palette_});
      break;
    }
    case Command::Kind::end:
      closed_ = true;
      break;
  }
  return false;
}

void HeadlessHost::launch(std::string_view name, std::span<const Companion> companions) {
  remote::launch_and_serve(*this, name, companions);
}

std::optional<Time> parse_time_of_day(std::string_view text) {
  // Exactly two digits a field: no blanks, signs or short fields.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto field = [&](std::size_t at) {
    const char high = text[at], low = text[at + 1];
    // The -1 falls below every lower bound tested afterwards, so a non-digit is refused along with
    // the values out of range.
    if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
    return (high - '0') * 10 + (low - '0');
  };
  const int h = field(0), m = field(3), s = field(6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  // "01:02:03" is 3600 + 120 + 3 = 3723 seconds, or 97,728,764,892 units, which needs the 64-bit
  // type.
  return (static_cast<Time>(h) * 3600 + m * 60 + s) * kUnitsPerSecond;
}

namespace {
// The whole file; a directory opens but fails at its first read.
std::string read_script(const char* path) {
  const auto refuse = [&](int error) {
    return std::runtime_error(std::string("cannot read the script ") + path +
                              " (KRAVIT_SCRIPT): " + std::strerror(error));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) throw refuse(errno);
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get()))
    text.append(buffer, got);
  // fread returns 0 at the end of the file and on an error alike; only this check tells them
  // apart.
  if (std::ferror(file.get())) throw refuse(errno);
  return text;
}
}  // namespace

std::unique_ptr<Host> make_headless_host_from_environment(std::string_view) {
  std::vector<Command> script;
  // An empty variable counts as unset. With no script, the first wait that reaches the script
  // closes the host.
  if (const char* path = std::getenv("KRAVIT_SCRIPT"); path && *path)
    script = parse_script(read_script(path));
  Time start = 12 * 3600 * kUnitsPerSecond;
  if (const char* clock = std::getenv("KRAVIT_CLOCK"); clock && *clock) {
    const auto parsed = parse_time_of_day(clock);
    if (!parsed)
      throw std::runtime_error(std::string("KRAVIT_CLOCK is \"") + clock +
                               "\"; it must be HH:MM:SS");
    start = *parsed;
  }
  return std::make_unique<HeadlessHost>(std::move(script), start, std::filesystem::current_path(),
                                        SoundLog::from_environment());
}

}  // namespace console::host
