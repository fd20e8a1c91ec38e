// The record of what the speaker played, for KRAVIT_SOUND_LOG: one line an
// entry once it has been played, with its real length when it was cut.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "../host.h"
#include "environment.h"
#include "log_file.h"

namespace console::host {

class SoundLog {
 public:
  // The log the environment names, or an inactive one; throws
  // std::runtime_error naming KRAVIT_SOUND_LOG when it cannot be written.
  static SoundLog from_environment(const Environment& environment);
  explicit SoundLog(std::FILE* file = nullptr) : file_(file, "the sound log") {}
  explicit SoundLog(LogFile file) : file_(std::move(file)) {}

  // What writes lines throws std::runtime_error when one cannot be written
  // whole (LogFile::write_line); the log is inactive from then on.
  void play(const SoundEntry& entry);
  void cut(Time at);
  void played_until(Time now);  // writes the entries that have ended by then
  // When the next entry will have been played and is due in the log;
  // nothing when none is waiting (or the log is inactive).
  std::optional<Time> next_due() const;
  void finish();  // at the end everything queued counts as played

 private:
  void write(const SoundEntry& entry);

  LogFile file_;
  std::deque<SoundEntry> pending_;
};

}  // namespace console::host
