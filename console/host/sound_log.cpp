#include "sound_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace console::host {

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
    if (entry.start + entry.length > at) entry.length = at - entry.start;
    write(entry);
  }
}

void SoundLog::played_until(Time now) {
  while (!pending_.empty() && pending_.front().start + pending_.front().length <= now) {
    write(pending_.front());
    pending_.pop_front();
  }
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
