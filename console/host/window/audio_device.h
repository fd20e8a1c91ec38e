// The default audio output, playing the speaker. A machine without one, or
// with one that fails, hears nothing and keeps the same timing: the program
// never learns the difference, as the console keeps the sound queue's
// schedule on the host clock itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "../host.h"
#include "playback.h"

namespace console::host {

class AudioDevice {
 public:
  // Host time is steady-clock time since `start`, as on the host's clock.
  explicit AudioDevice(std::chrono::steady_clock::time_point start) : start_(start) {}
  ~AudioDevice() { close(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Tries the default device; `name` is what a sound server lists it as.
  void open(const std::string& name);
  bool is_open() const { return device_ != 0; }

  // From the program thread.
  void play(const SoundEntry& entry);
  void cut(Time at);

  // The player's mute: silence without a change of timing. From any thread
  // while the device is open.
  void set_muted(bool muted) {
    if (playback_) playback_->set_muted(muted);
  }

  // Lets what was asked for be heard to its end (within reason), then
  // closes the device.
  void close();

 private:
  static void callback(void* self, std::uint8_t* stream, int length);
  Time now() const;

  const std::chrono::steady_clock::time_point start_;
  std::uint32_t device_ = 0;
  Time buffer_ = 0;  // host time one request of the device covers
  std::unique_ptr<Playback> playback_;
};

}  // namespace console::host
