#include "sound_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace console::host {

namespace {
// Sums and differences of times, held at the ends of the range rather than
// overflowing: a host may pass any values it was given.
Time saturated_sum(Time a, Time b) {
  Time sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<Time>::max() : std::numeric_limits<Time>::min();
}
Time saturated_difference(Time a, Time b) {
  Time difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<Time>::max() : std::numeric_limits<Time>::min();
}
Time end_of(const SoundEntry& entry) { return saturated_sum(entry.start, entry.length); }
}  // namespace

SoundLog SoundLog::from_environment() {
  const char* path = std::getenv("KRAVIT_SOUND_LOG");
  if (!path || !*path) return SoundLog();
  const auto refuse = [&](int error) {
    return std::runtime_error(std::string("cannot write the sound log ") + path +
                              " (KRAVIT_SOUND_LOG): " + std::strerror(error));
  };
  std::FILE* file = std::fopen(path, "w");
  if (!file) throw refuse(errno);
  // A write of nothing changes no byte, yet a device that takes no bytes
  // (/dev/full) refuses it: better said now than lost at the first entry.
  if (::write(fileno(file), "", 0) < 0) {
    const int error = errno;
    std::fclose(file);
    throw refuse(error);
  }
  return SoundLog(file);
}

void SoundLog::play(const SoundEntry& entry) {
  if (file_) pending_.push_back(entry);
}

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
  for (const SoundEntry& entry : pending_) write(entry);
  pending_.clear();
  if (file_) std::fflush(file_.get());
}

void SoundLog::write(const SoundEntry& entry) {
  const auto seconds = [](Time t) { return static_cast<double>(t) / kUnitsPerSecond; };
  std::fprintf(file_.get(), "%.6f %.6f %.6f\n", seconds(entry.start), seconds(entry.length),
               entry.frequency);
}

}  // namespace console::host
