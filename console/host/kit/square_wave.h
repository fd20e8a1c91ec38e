// The speaker's voice as samples: a square wave following a schedule of
// tones and silences given in host time. No device and no clock here; the
// audio callback drives it, and tests render it straight into buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "../host.h"

namespace console::host {

class SquareWave {
 public:
  // More than the console ever has queued, with what is still being played
  // behind it.
  static constexpr std::size_t kCapacity = 256;
  // Peak level of a steady tone, of full scale: a square wave is loud.
  static constexpr double kAmplitude = 0.25;
  // Tones fade in and out over this long instead of starting and stopping
  // at once, which would click.
  static constexpr double kRampSeconds = 0.0015;
  // A small speaker's cone does not follow the edges all the way.
  static constexpr double kSpeakerCutoffHz = 5000;
  // Tones above hearing (the animations pace themselves with 20 and 25 kHz)
  // are silences of their length.
  static constexpr double kHighestToneHz = 18000;
  // Odd harmonics summed at most, which bounds the work a sample; at
  // 48 kHz only a tone below 47 Hz is the duller for it.
  static constexpr int kMostHarmonics = 256;

  // The first sample rendered is at host time `position`.
  explicit SquareWave(int sample_rate, Time position = 0);

  // Whether a tone of this frequency sounds at this rate.
  static bool audible(double frequency, int sample_rate);

  int sample_rate() const { return rate_; }

  // Adds an entry at the end of the schedule. One that starts before the
  // end of what is scheduled replaces everything from its start on; one
  // that has already passed is ignored. False when the schedule is full.
  bool play(const SoundEntry& entry);
  // Stops the sound at `at` and drops everything scheduled after it.
  void cut(Time at);

  // The host time of the next sample, and moving it; the sound goes on
  // from where it is, whatever the jump.
  Time position() const;
  void seek(Time position);

  // True when nothing is scheduled and the output has come to rest.
  bool idle() const;

  // The next samples, each 1/rate s after the one before. Rendering in
  // pieces gives the same samples as rendering all at once.
  void render(std::span<float> out);
  void render(std::span<std::int16_t> out);

 private:
  Time time_of_sample(std::int64_t count) const;
  const SoundEntry* entry_at(Time t);
  void set_frequency(double frequency);
  double next_sample(Time t);
  void advance();
  double band_limited_square() const;

  int rate_;
  Time base_;               // host time of sample 0 of this stretch
  std::int64_t count_ = 0;  // samples rendered since `base_`

  std::array<SoundEntry, kCapacity> entries_{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;

  double frequency_ = 0;
  double phase_ = 0;      // in periods, [0, 1)
  double increment_ = 0;  // periods a sample
  int harmonics_ = 0;     // odd harmonics summed
  std::array<double, kMostHarmonics> weights_{};
  double gain_ = 0;  // the fade, 0 to 1
  double ramp_step_;
  double smoothing_;  // the speaker's one-pole low-pass
  double output_ = 0;
};

}  // namespace console::host
