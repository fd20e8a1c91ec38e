// The speaker between the program thread and the audio device's callback,
// without the device itself: the hand-over of entries, and where on the
// host clock each buffer the device asks for belongs.
#pragma once

#include <atomic>
#include <span>

#include "../host.h"
#include "../kit/square_wave.h"
#include "spsc_ring.h"

namespace console::host {

// Where the voice should stand in host time each time the device asks for
// samples: `latency` behind the host clock, so that what the program
// queues "now" has arrived before it is rendered and the program's being a
// little late does not shorten it. The device's requests come irregularly
// and its clock runs a little fast or slow against the host's: differences
// are averaged and slewed away gently; a large one (the device stalled)
// is jumped.
class AudioClock {
 public:
  // `buffer` is the host time one request of the device covers.
  AudioClock(Time latency, Time buffer);

  // The position to render the requested buffer from, given the host time
  // now and where the voice stands after the buffer before.
  Time align(Time now, Time position);

  Time latency() const { return latency_; }
  int resyncs() const { return resyncs_; }

 private:
  Time latency_;
  Time jump_beyond_;  // an error this large is jumped at once
  Time dead_band_;    // an averaged error this small is left alone
  Time most_slew_;    // the largest correction a request
  double smoothing_;  // weight of one request in the average
  double error_ = 0;  // position less wanted position, averaged
  bool synced_ = false;
  int resyncs_ = 0;
};

class Playback {
 public:
  Playback(int sample_rate, Time latency, Time buffer);

  // The program thread's side. Never blocks: with the ring full (the
  // device has stopped asking) the entry is not heard.
  void play(const SoundEntry& entry);
  void cut(Time at);
  // Silences the output (fading over kMuteRampSeconds, so as not to click)
  // or lets it be heard again; the schedule plays on all the same, so what
  // is heard after unmuting is what would have been heard then. Any thread.
  void set_muted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
  bool muted() const { return muted_.load(std::memory_order_relaxed); }
  static constexpr double kMuteRampSeconds = 0.005;

  // The end of everything asked for so far; any thread.
  Time scheduled_until() const { return scheduled_until_.load(std::memory_order_acquire); }

  // The device's side: the samples for a request made at host time `now`.
  void fill(Time now, std::span<float> out);
  // Host time of the next sample the device will get; any thread.
  Time rendered_until() const { return rendered_until_.load(std::memory_order_acquire); }

  Time latency() const { return clock_.latency(); }

 private:
  struct Command {
    bool cut = false;
    SoundEntry entry;  // for a cut only its start counts
  };
  // Far more than the console has queued at once.
  SpscRing<Command, 1024> commands_;
  SquareWave voice_;
  AudioClock clock_;
  std::atomic<Time> scheduled_until_{0};
  std::atomic<Time> rendered_until_{0};
  std::atomic<bool> muted_{false};
  float gain_ = 1;       // the device's side: 0 silent, 1 heard
  float gain_step_ = 1;  // a sample's change of gain while fading
};

}  // namespace console::host
