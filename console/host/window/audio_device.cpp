#include "audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <thread>

#include "../kit/clock.h"

namespace console::host {

namespace {
constexpr int kWantedRate = 48000;
// About 11 ms at 48 kHz: small enough for a short latency, large enough
// not to keep the callback's thread busy.
constexpr int kWantedSamples = 512;
constexpr int kLowestRate = 8000;
// Behind the clock by this much (or three device buffers, if larger).
constexpr Time kLatency = kUnitsPerSecond * 60 / 1000;
// At the end the last sounds get this long at most to be heard.
constexpr auto kLongestDrain = std::chrono::seconds(1);
}  // namespace

void AudioDevice::open(const std::string& name) {
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, name.c_str());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedSamples;
  wanted.callback = &AudioDevice::callback;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // Format and channels SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0 || got.freq < kLowestRate || got.samples == 0) {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  buffer_ = Time{got.samples} * kUnitsPerSecond / got.freq;
  SDL_LockAudioDevice(device_);
  playback_ = std::make_unique<Playback>(got.freq, std::max(kLatency, 3 * buffer_), buffer_);
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

Time AudioDevice::now() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start_);
  return units_from_nanoseconds(elapsed.count());
}

void AudioDevice::callback(void* self, std::uint8_t* stream, int length) {
  auto* device = static_cast<AudioDevice*>(self);
  const std::span<float> out(reinterpret_cast<float*>(stream),
                             static_cast<std::size_t>(length) / sizeof(float));
  if (device->playback_)
    device->playback_->fill(device->now(), out);
  else
    std::fill(out.begin(), out.end(), 0.0f);
}

void AudioDevice::play(const SoundEntry& entry) {
  if (playback_) playback_->play(entry);
}

void AudioDevice::cut(Time at) {
  if (playback_) playback_->cut(at);
}

void AudioDevice::close() {
  if (device_ == 0) return;
  // Host time t is rendered at about t + latency and leaves the device a
  // buffer or two later; a device that has stopped asking is not waited
  // for long.
  const Time ramp = static_cast<Time>(SquareWave::kRampSeconds * kUnitsPerSecond) + 1;
  const Time until = playback_->scheduled_until() + ramp;
  const Time heard = until + playback_->latency() + 2 * buffer_;
  const auto give_up = std::chrono::steady_clock::now() + kLongestDrain;
  while ((now() < heard || playback_->rendered_until() < until) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  playback_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace console::host
