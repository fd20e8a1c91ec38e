#include "square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace console::host {

namespace {
// Below this the low-pass's tail is inaudible; snapping it to zero keeps
// silence exact and the arithmetic out of denormals.
constexpr double kRestLevel = 1e-9;
}  // namespace

SquareWave::SquareWave(int sample_rate, Time position)
    : rate_(sample_rate),
      base_(position),
      ramp_step_(1.0 / std::max(1.0, std::round(kRampSeconds * sample_rate))),
      smoothing_(1.0 - std::exp(-2 * std::numbers::pi * kSpeakerCutoffHz / sample_rate)) {}

bool SquareWave::audible(double frequency, int sample_rate) {
  return frequency > 0 && frequency <= kHighestToneHz && 2 * frequency < sample_rate;
}

Time SquareWave::time_of_sample(std::int64_t count) const {
  // Exact, so that boundaries fall on the same samples however the
  // rendering is split up.
  return base_ + count * kUnitsPerSecond / rate_;
}

Time SquareWave::position() const { return time_of_sample(count_); }

void SquareWave::seek(Time position) {
  base_ = position;
  count_ = 0;
}

bool SquareWave::play(const SoundEntry& entry) {
  if (entry.length <= 0 || entry.start + entry.length <= position()) return true;
  if (size_ > 0) {
    const SoundEntry& last = entries_[(first_ + size_ - 1) % kCapacity];
    if (entry.start < last.start + last.length) cut(entry.start);
  }
  if (size_ == kCapacity) return false;
  entries_[(first_ + size_) % kCapacity] = entry;
  ++size_;
  return true;
}

void SquareWave::cut(Time at) {
  while (size_ > 0 && entries_[(first_ + size_ - 1) % kCapacity].start >= at) --size_;
  if (size_ == 0) return;
  SoundEntry& last = entries_[(first_ + size_ - 1) % kCapacity];
  if (last.start + last.length > at) last.length = at - last.start;
}

bool SquareWave::idle() const { return size_ == 0 && gain_ == 0 && output_ == 0; }

const SoundEntry* SquareWave::entry_at(Time t) {
  while (size_ > 0 && entries_[first_].start + entries_[first_].length <= t) {
    first_ = (first_ + 1) % kCapacity;
    --size_;
  }
  if (size_ == 0 || entries_[first_].start > t) return nullptr;
  return &entries_[first_];
}

// The square wave's Fourier series, odd harmonics at 4/(pi k), only as far
// as the sample rate can carry them: nothing folds back as an alias. The
// upper half of the band is faded out, which keeps the edges' ringing
// (Gibbs) small.
void SquareWave::set_frequency(double frequency) {
  frequency_ = frequency;
  increment_ = frequency / rate_;
  const double nyquist = rate_ / 2.0;
  harmonics_ = 0;
  for (int j = 0; j < kMostHarmonics; ++j) {
    const int k = 2 * j + 1;
    if (k * frequency >= nyquist) break;
    const double r = std::max(k * frequency / nyquist, static_cast<double>(j + 1) / kMostHarmonics);
    const double taper = r <= 0.5 ? 1.0 : 0.5 * (1 + std::cos(std::numbers::pi * (r - 0.5) * 2));
    weights_[j] = 4 / (std::numbers::pi * k) * taper;
    harmonics_ = j + 1;
  }
}

double SquareWave::band_limited_square() const {
  // sin((k + 2) x) = 2 cos(2x) sin(k x) - sin((k - 2) x): one sine a sample
  // whatever the number of harmonics.
  const double s1 = std::sin(2 * std::numbers::pi * phase_);
  const double twice_cos_2x = 2 * (1 - 2 * s1 * s1);
  double previous = -s1;
  double current = s1;
  double sum = weights_[0] * s1;
  for (int j = 1; j < harmonics_; ++j) {
    const double next = twice_cos_2x * current - previous;
    previous = current;
    current = next;
    sum += weights_[j] * current;
  }
  return sum;
}

double SquareWave::next_sample(Time t) {
  const SoundEntry* entry = entry_at(t);
  if (entry && audible(entry->frequency, rate_)) {
    // From silence a tone starts on its zero crossing; from another tone
    // it goes on at the same phase, so a change of note has no seam.
    if (gain_ == 0) phase_ = 0;
    if (entry->frequency != frequency_) set_frequency(entry->frequency);
    gain_ = std::min(1.0, gain_ + ramp_step_);
  } else {
    gain_ = std::max(0.0, gain_ - ramp_step_);
  }
  double x = 0;
  if (gain_ > 0) {
    phase_ += increment_;
    if (phase_ >= 1) phase_ -= 1;
    x = kAmplitude * gain_ * band_limited_square();
  }
  output_ += smoothing_ * (x - output_);
  if (gain_ == 0 && std::abs(output_) < kRestLevel) output_ = 0;
  return output_;
}

void SquareWave::advance() {
  // Every minute of samples `base_` moves on by exactly a minute, so that
  // the count never overflows and no sample moves.
  if (++count_ == std::int64_t{60} * rate_) {
    base_ += 60 * kUnitsPerSecond;
    count_ = 0;
  }
}

void SquareWave::render(std::span<float> out) {
  for (float& sample : out) {
    sample = static_cast<float>(next_sample(time_of_sample(count_)));
    advance();
  }
}

void SquareWave::render(std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) {
    const double value = next_sample(time_of_sample(count_)) * 32767;
    sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0)));
    advance();
  }
}

}  // namespace console::host
