#include "console/host/window/playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace console::host {
namespace {

constexpr Time kMs = kUnitsPerSecond / 1000;
constexpr int kRate = 48000;
constexpr int kSamples = 512;
constexpr Time kBuffer = kSamples * kUnitsPerSecond / kRate;
constexpr Time kLatency = 60 * kMs;

// A device asking for `kSamples` at a time, its clock `drift` fast against
// the host's, each request up to `jitter` late.
struct Device {
  double drift = 0;
  Time jitter = 0;
  Time stall_at = -1;  // from then on every request `stall` later
  Time stall = 0;
};

struct Outcome {
  Time worst_error = 0;  // of the voice against the clock less the latency
  int resyncs = 0;
  Time error_after_stall = -1;
};

// Ten minutes of requests, as the callback sees them; the error counts
// from `settled` on, once the average has had time to form.
Outcome simulate(const Device& device, Time settled = 30 * kUnitsPerSecond) {
  AudioClock clock(kLatency, kBuffer);
  Outcome run;
  std::uint32_t random = 12345;
  Time position = 0;
  bool stalled = false;
  const double period = static_cast<double>(kBuffer) / (1 + device.drift);
  for (std::int64_t k = 0;; ++k) {
    Time now = static_cast<Time>(k * period) + kUnitsPerSecond / 3;
    if (now > 600 * kUnitsPerSecond) break;
    random = random * 1664525u + 1013904223u;
    if (device.jitter > 0) now += static_cast<Time>(random >> 8) % device.jitter;
    // After a stall the device goes on from where it was, that much later.
    const bool stall_now = device.stall > 0 && !stalled && now >= device.stall_at;
    if (stall_now || stalled) now += device.stall;
    position = clock.align(now, position);
    const Time error = position - (now - kLatency);
    if (stall_now) {
      stalled = true;
      run.error_after_stall = std::abs(error);
    } else if (now >= settled) {
      run.worst_error = std::max(run.worst_error, std::abs(error));
    }
    position += kBuffer;
  }
  run.resyncs = clock.resyncs();
  return run;
}

// A device clock off by a few hundred ppm would leave the sound seconds
// away from the program's clock within minutes; the slewing holds it to
// the latency, jitter and all, without a single jump.
TEST(AudioClock, HoldsTheVoiceLatencyBehindTheClock) {
  struct Case {
    double drift;
    Time jitter;
  };
  const Case cases[] = {{0, 0},           {0, 5 * kMs}, {0.002, 0}, {-0.002, 3 * kMs},
                        {0.004, 3 * kMs}, {-0.004, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drift " << c.drift << ", jitter " << c.jitter);
    const Outcome run = simulate({c.drift, c.jitter});
    EXPECT_EQ(run.resyncs, 0);
    EXPECT_LE(run.worst_error, 4 * kMs + c.jitter);
  }
}

TEST(AudioClock, JumpsOnceWhenTheDeviceHasStalled) {
  const Outcome run = simulate({0.001, 2 * kMs, 100 * kUnitsPerSecond, 400 * kMs});
  EXPECT_EQ(run.resyncs, 1);
  EXPECT_EQ(run.error_after_stall, 0);
  EXPECT_LE(run.worst_error, 4 * kMs + 2 * kMs);
}

// Too far off to slew (a wrong sample rate): it jumps now and then, and
// is never further off than the latency.
TEST(AudioClock, ADeviceFarOffIsJumpedBackIntoLine) {
  const Outcome run = simulate({0.05, 0});
  EXPECT_GT(run.resyncs, 0);
  EXPECT_LE(run.worst_error, kLatency + kBuffer);
}

// The program thread and the callback taking turns as they would: the
// program queues each entry as the one before ends, sometimes early and
// sometimes a little late, and cuts once. Whatever the order, the device
// gets exactly what the voice renders from the whole schedule, the latency
// behind the clock: nothing queued late is shortened.
TEST(Playback, RendersTheScheduleLatencyBehindTheClock) {
  Playback playback(kRate, kLatency, kBuffer);
  const Time first_request = kUnitsPerSecond / 2;
  SquareWave reference(kRate, first_request - kLatency);

  struct Entry {
    Time queued_at;
    SoundEntry entry;
  };
  std::vector<Entry> program;
  Time t = first_request + 7 * kMs;
  for (int i = 0; i < 60; ++i) {
    const Time length = kUnitsPerTick * (1 + i % 3) + 1234 * i;
    const SoundEntry entry{t, length, i % 4 == 3 ? 0.0 : 300.0 + 50 * (i % 7)};
    program.push_back({t + (i % 2 ? -3 * kMs : 15 * kMs), entry});
    t += length;
  }
  const Time cut_at = program[40].entry.start + kUnitsPerTick / 2;
  for (const Entry& e : program)
    if (e.entry.start < cut_at) reference.play(e.entry);
  reference.cut(cut_at);
  const SoundEntry after_cut{cut_at + 30 * kMs, kUnitsPerTick * 4, 440};
  reference.play(after_cut);

  std::vector<float> got;
  std::size_t next = 0;
  bool cut = false, replayed = false;
  for (std::int64_t k = 0; got.size() < std::size_t(kRate) * 6; ++k) {
    const Time request = first_request + k * kBuffer;
    while (next < program.size() && program[next].queued_at <= request) {
      if (program[next].entry.start < cut_at) playback.play(program[next].entry);
      ++next;
    }
    if (!cut && cut_at <= request) {
      playback.cut(cut_at);
      cut = true;
    }
    if (!replayed && after_cut.start <= request + 5 * kMs) {
      playback.play(after_cut);
      replayed = true;
    }
    std::vector<float> buffer(kSamples);
    playback.fill(request, buffer);
    got.insert(got.end(), buffer.begin(), buffer.end());
  }
  std::vector<float> expected(got.size());
  reference.render(expected);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(playback.rendered_until(), reference.position());
  EXPECT_EQ(playback.scheduled_until(), after_cut.start + after_cut.length);
}

// With the device gone quiet the ring fills; the program goes on, and what
// it queues once the device asks again is heard.
TEST(Playback, AFullRingNeitherBlocksNorJamsTheSpeaker) {
  Playback playback(kRate, kLatency, kBuffer);
  std::vector<float> buffer(kSamples);
  playback.fill(0, buffer);
  Time t = 0;
  for (int i = 0; i < 5000; ++i, t += kMs) playback.play({t, kMs, 440});
  for (Time now = kBuffer; now < t + kLatency + kUnitsPerSecond; now += kBuffer)
    playback.fill(now, buffer);
  const Time later = t + kLatency + kUnitsPerSecond;
  playback.play({later + kLatency, kUnitsPerTick, 440});
  bool heard = false;
  for (Time now = later; now < later + 3 * kLatency; now += kBuffer) {
    playback.fill(now, buffer);
    heard = heard || std::any_of(buffer.begin(), buffer.end(), [](float v) { return v != 0; });
  }
  EXPECT_TRUE(heard);
}

// Muted, the device hears silence after a short fade, and the schedule
// plays on: unmuted, it hears just what it would have heard had it never
// been muted.
TEST(Playback, MutingSilencesWithoutMovingTheSchedule) {
  Playback muted(kRate, kLatency, kBuffer), heard(kRate, kLatency, kBuffer);
  for (Playback* p : {&muted, &heard}) p->play({0, 40 * kUnitsPerTick, 440});
  const std::size_t ramp = static_cast<std::size_t>(Playback::kMuteRampSeconds * kRate) + 1;
  std::vector<float> a(kSamples), b(kSamples);
  Time now = kLatency;
  const auto fill_both = [&] {
    muted.fill(now, a);
    heard.fill(now, b);
    now += kBuffer;
  };
  fill_both();
  ASSERT_EQ(a, b);
  muted.set_muted(true);
  EXPECT_TRUE(muted.muted());
  fill_both();
  for (std::size_t i = ramp; i < a.size(); ++i) ASSERT_EQ(a[i], 0.0f) << i;
  EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](float v) { return v != 0; }));
  for (int i = 0; i < 20; ++i) {
    fill_both();
    ASSERT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 0; }));
  }
  EXPECT_EQ(muted.rendered_until(), heard.rendered_until());
  muted.set_muted(false);
  fill_both();
  for (std::size_t i = ramp; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
  fill_both();
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace console::host
