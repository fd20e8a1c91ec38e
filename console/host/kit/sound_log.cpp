/*
 * Queues sound entries and writes each as a line of start, length and frequency once its outcome
 * is settled. Entries go in at the back through play; cut, played_until and finish take them from
 * the front and pass them to write, so lines come out in queue order. They wait because a later
 * cut may still shorten or drop them.
 */
#include "sound_log.h"

#include <cstdio>
#include <limits>
#include <string>

#include "log_file.h"

namespace console::host {

namespace {
// Sums and differences of times, held at the ends of the range rather than
// overflowing: a host may pass any values it was given.
Time saturated_sum(Time a, Time b) {
  Time sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both addends share a sign, so b's sign tells which end was passed.
  return b > 0 ? std::numeric_limits<Time>::max() : std::numeric_limits<Time>::min();
}
Time saturated_difference(Time a, Time b) {
  Time difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<Time>::max() : std::numeric_limits<Time>::min();
}
Time end_of(const SoundEntry& entry) { return saturated_sum(entry.start, entry.length); }
}  // namespace

SoundLog SoundLog::from_environment(const Environment& environment) {
  return SoundLog(LogFile::named_by("KRAVIT_SOUND_LOG", environment.kravit_sound_log, "sound log"));
}

void SoundLog::play(const SoundEntry& entry) {
  if (file_.active()) pending_.push_back(entry);
}

// Empties the queue. An entry that ended by `at` is written whole and one under way is shortened:
// start 100, length 50, cut at 120 gives length 20.
void SoundLog::cut(Time at) {
  while (!pending_.empty()) {
    SoundEntry entry = pending_.front();
    pending_.pop_front();
    if (entry.start > at) continue;  // never reached the speaker
    if (end_of(entry) > at) entry.length = saturated_difference(at, entry.start);
    write(entry);
  }
}

void SoundLog::played_until(Time now) {
  // Stops at the first entry still sounding; those behind it wait, whatever their own end.
  while (!pending_.empty() && end_of(pending_.front()) <= now) {
    write(pending_.front());
    pending_.pop_front();
  }
}

std::optional<Time> SoundLog::next_due() const {
  if (pending_.empty()) return std::nullopt;
  return end_of(pending_.front());
}

void SoundLog::finish() {
  while (!pending_.empty()) {
    const SoundEntry entry = pending_.front();
    pending_.pop_front();
    write(entry);
  }
}

void SoundLog::write(const SoundEntry& entry) {
  const auto seconds = [](Time t) { return static_cast<double>(t) / kUnitsPerSecond; };
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", seconds(entry.start),
                                   seconds(entry.length), entry.frequency);
  if (length < 0) return;
  // snprintf returns the full length without the terminator, so 128 bytes hold at most 127
  // characters and a length of 128 has already lost one.
  if (static_cast<std::size_t>(length) < sizeof line) {
    file_.write_line({line, static_cast<std::size_t>(length)});
    return;
  }
  // Times and frequencies far out of the ordinary: as long as they take.
  std::string whole(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(whole.data(), whole.size(), "%.6f %.6f %.6f\n", seconds(entry.start),
                seconds(entry.length), entry.frequency);
  // Drops the extra byte that gave snprintf room for its terminator.
  whole.pop_back();
  file_.write_line(whole);
}

}  // namespace console::host
