#include "playback.h"

#include <algorithm>
#include <cmath>

namespace console::host {

AudioClock::AudioClock(Time latency, Time buffer)
    : latency_(latency),
      jump_beyond_(latency),
      dead_band_(kUnitsPerSecond / 1000),
      // 0.5 %: enough for any device's clock error, and a tone stretched by
      // that much sounds no different.
      most_slew_(std::max<Time>(1, buffer / 200)),
      // Averaged over about half a second of requests.
      smoothing_(std::min(1.0, 2.0 * static_cast<double>(buffer) / kUnitsPerSecond)) {}

Time AudioClock::align(Time now, Time position) {
  const Time wanted = now - latency_;
  if (!synced_) {
    synced_ = true;
    return wanted;
  }
  const Time error = position - wanted;
  if (error > jump_beyond_ || error < -jump_beyond_) {
    ++resyncs_;
    error_ = 0;
    return wanted;
  }
  error_ += smoothing_ * (static_cast<double>(error) - error_);
  if (std::abs(error_) <= static_cast<double>(dead_band_)) return position;
  const Time step = std::clamp(static_cast<Time>(error_), -most_slew_, most_slew_);
  error_ -= static_cast<double>(step);
  return position - step;
}

Playback::Playback(int sample_rate, Time latency, Time buffer)
    : voice_(sample_rate),
      clock_(latency, buffer),
      gain_step_(static_cast<float>(1.0 / std::max(1.0, kMuteRampSeconds * sample_rate))) {}

void Playback::play(const SoundEntry& entry) {
  if (entry.length <= 0 || !commands_.push({false, entry})) return;
  // In order, each entry ends the schedule; out of order, the voice lets
  // it replace what it overlaps, so it ends the schedule all the same.
  scheduled_until_.store(entry.start + entry.length, std::memory_order_release);
}

void Playback::cut(Time at) {
  commands_.push({true, {at, 0, 0}});
  if (at < scheduled_until()) scheduled_until_.store(at, std::memory_order_release);
}

void Playback::fill(Time now, std::span<float> out) {
  const Time position = clock_.align(now, voice_.position());
  if (position != voice_.position()) voice_.seek(position);
  while (const Command* command = commands_.front()) {
    if (command->cut)
      voice_.cut(command->entry.start);
    else if (!voice_.play(command->entry))
      break;  // the voice is full; the rest waits for the next request
    commands_.pop();
  }
  voice_.render(out);
  rendered_until_.store(voice_.position(), std::memory_order_release);
  const float target = muted() ? 0.0f : 1.0f;
  if (gain_ == target && target == 1.0f) return;
  for (float& sample : out) {
    if (gain_ < target)
      gain_ = std::min(target, gain_ + gain_step_);
    else if (gain_ > target)
      gain_ = std::max(target, gain_ - gain_step_);
    sample *= gain_;
  }
}

}  // namespace console::host
