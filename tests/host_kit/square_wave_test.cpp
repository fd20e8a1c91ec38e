#include "console/host/kit/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace console::host {
namespace {

constexpr double kA = SquareWave::kAmplitude;

// The first sample at or after host time t, sample 0 being at time 0.
std::int64_t first_sample_at(Time t, int rate) {
  return (t * rate + kUnitsPerSecond - 1) / kUnitsPerSecond;
}

Time seconds(double s) { return static_cast<Time>(std::llround(s * kUnitsPerSecond)); }

int ramp_samples(int rate) { return static_cast<int>(std::round(SquareWave::kRampSeconds * rate)); }

std::vector<float> render(const std::vector<SoundEntry>& schedule, int rate, std::size_t count) {
  SquareWave wave(rate);
  for (const SoundEntry& entry : schedule) EXPECT_TRUE(wave.play(entry));
  std::vector<float> out(count);
  wave.render(out);
  return out;
}

// Upward zero crossings, linearly interpolated, in samples.
std::vector<double> rising_crossings(const std::vector<float>& x, std::size_t from,
                                     std::size_t to) {
  std::vector<double> at;
  for (std::size_t n = from + 1; n < to; ++n)
    if (x[n - 1] < 0 && x[n] >= 0) at.push_back(n - 1 + x[n - 1] / (x[n - 1] - x[n]));
  return at;
}

double largest_step(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double most = 0;
  for (std::size_t n = from + 1; n < to; ++n)
    most = std::max(most, std::abs(double(x[n]) - x[n - 1]));
  return most;
}

bool all_zero(const std::vector<float>& x, std::size_t from, std::size_t to) {
  return std::all_of(x.begin() + from, x.begin() + to, [](float v) { return v == 0.0f; });
}

TEST(SquareWave, SoundsAtTheFundamentalAtAModerateLevel) {
  struct Case {
    int rate;
    double frequency;
  };
  const Case cases[] = {
      {48000, 1193182.0 / 3013},  // G in octave 2 of the game's flavour
      {44100, 440},
      {48000, 659},
      {22050, 110},
      {44100, 5274},
      {48000, 7902},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.rate);
    const auto x = render({{0, seconds(1), c.frequency}}, c.rate, c.rate);
    const auto up = rising_crossings(x, c.rate / 10, c.rate * 9 / 10);
    ASSERT_GT(up.size(), 10u);
    const double measured = (up.size() - 1) * double(c.rate) / (up.back() - up.front());
    EXPECT_NEAR(measured, c.frequency, c.frequency * 2e-4);

    double peak = 0, power = 0;
    for (std::size_t n = c.rate / 10; n < std::size_t(c.rate * 9 / 10); ++n) {
      peak = std::max(peak, std::abs(double(x[n])));
      power += double(x[n]) * x[n];
    }
    const double rms = std::sqrt(power / (c.rate * 0.8));
    EXPECT_LT(peak, 0.35);  // far from clipping
    EXPECT_GT(rms, 0.1);    // and well heard
  }
}

// The animations' pacing tones lie above hearing, or above what the rate
// can carry: they are silence, and the next tone comes exactly on time.
TEST(SquareWave, TonesTooHighToRenderAreSilenceOfTheirLength) {
  for (const int rate : {22050, 44100, 48000}) {
    for (const double high : {20000.0, 25000.0}) {
      SCOPED_TRACE(testing::Message() << high << " Hz at " << rate);
      EXPECT_FALSE(SquareWave::audible(high, rate));
      const Time a = 3 * kUnitsPerTick + 12345, b = 2 * kUnitsPerTick + 77;
      const auto x =
          render({{0, a, 440}, {a, b, high}, {a + b, kUnitsPerTick, 440}}, rate, rate / 2);
      const std::int64_t silent = first_sample_at(a, rate), next = first_sample_at(a + b, rate);
      const std::int64_t settled = silent + ramp_samples(rate) + rate / 1000;
      EXPECT_NE(x[0], 0.0f);
      EXPECT_NE(x[silent + 1], 0.0f);  // fading out, not cut off
      EXPECT_TRUE(all_zero(x, settled, next));
      EXPECT_NE(x[next], 0.0f);
    }
  }
}

// Each tone begins on the very sample its start time falls on, over a long
// run of tones of odd lengths: no rounding adds up, and rendering in odd
// pieces changes nothing.
TEST(SquareWave, BoundariesFallOnTheirSampleAndPiecesChangeNothing) {
  const int rate = 44100;
  std::vector<SoundEntry> schedule;
  std::vector<Time> onsets;
  Time t = 0;
  for (int i = 0; i < 120; ++i) {
    const Time tone = 22 * (1000 + 7919 * i % 5003);  // whole PIT counts, 1 to 5 ms
    const Time rest = kUnitsPerSecond / 200 + 22 * (i % 17) + i % 3;
    onsets.push_back(t);
    schedule.push_back({t, tone, 200.0 + 37 * (i % 50)});
    schedule.push_back({t + tone, rest, i % 2 ? 0.0 : 25000.0});
    t += tone + rest;
  }
  const std::size_t count = first_sample_at(t, rate) + 100;
  const auto whole = render(schedule, rate, count);

  for (const Time onset : onsets) {
    const std::int64_t n = first_sample_at(onset, rate);
    SCOPED_TRACE(n);
    if (n > 0) {
      ASSERT_EQ(whole[n - 1], 0.0f);
    }
    ASSERT_NE(whole[n], 0.0f);
  }

  SquareWave wave(rate);
  for (const SoundEntry& entry : schedule) ASSERT_TRUE(wave.play(entry));
  std::vector<float> pieces(count);
  std::vector<std::int16_t> pcm(count);
  for (std::size_t at = 0, piece = 1; at < count; at += piece, piece = piece * 7 % 1021 + 1) {
    const std::size_t n = std::min(piece, count - at);
    SquareWave copy = wave;
    wave.render(std::span<float>(pieces).subspan(at, n));
    copy.render(std::span<std::int16_t>(pcm).subspan(at, n));
  }
  EXPECT_EQ(pieces, whole);
  for (std::size_t n = 0; n < count; ++n) ASSERT_NEAR(pcm[n], whole[n] * 32767.0, 0.5 + 1e-3) << n;
}

// Hours of sound keep every sample on its time: a tone after minutes of
// silence still begins on its own sample.
TEST(SquareWave, KeepsExactTimeOverLongRuns) {
  const int rate = 8000;
  const Time start = 185 * kUnitsPerSecond + 12345;
  SquareWave wave(rate);
  wave.play({start, kUnitsPerTick, 440});
  const std::int64_t onset = first_sample_at(start, rate);
  std::vector<float> x(onset + 10);
  wave.render(x);
  EXPECT_EQ(x[onset - 1], 0.0f);
  EXPECT_NE(x[onset], 0.0f);
  EXPECT_EQ(wave.position(), (onset + 10) * kUnitsPerSecond / rate);
}

// A click is a step far steeper than the wave itself takes on its flat
// part. A low tone, with boundaries on its plateaus, shows it plainly: a
// tone switched on or off at once would step by about half its amplitude.
TEST(SquareWave, StartsEndsAndCutsWithoutAClick) {
  const double f = 110;
  for (const int rate : {22050, 44100, 48000}) {
    SCOPED_TRACE(rate);
    const Time start = seconds(0.05);
    const Time end = start + seconds(20.25 / f);  // a quarter period past an edge
    const Time cut_at = start + seconds(10.75 / f);
    const std::size_t count = first_sample_at(end, rate) + rate / 20;

    // The wave's own steps on its plateaus (phases 0.15 to 0.35 and 0.65
    // to 0.85), in steady state.
    const auto steady = render({{0, seconds(1), f}}, rate, rate);
    double flat = 0;
    for (double k = 10.15; k < 100; k += 0.5) {
      const auto sample = [&](double periods) { return std::size_t(periods * rate / f); };
      flat = std::max(flat, largest_step(steady, sample(k) + 1, sample(k + 0.2)));
    }
    const double bound = flat + 1.5 * kA / ramp_samples(rate);

    const auto whole = render({{start, end - start, f}}, rate, count);
    const std::int64_t on = first_sample_at(start, rate), off = first_sample_at(end, rate);
    // From a little before the boundary until the fade is over; the next
    // edge would come later.
    const std::int64_t before = rate / 2000, after = ramp_samples(rate) + rate / 500;
    EXPECT_LE(largest_step(whole, on - before, on + after), bound) << "start";
    EXPECT_LE(largest_step(whole, off - before, off + after), bound) << "end";
    EXPECT_TRUE(all_zero(whole, off + after, count));

    SquareWave wave(rate);
    wave.play({start, end - start, f});
    wave.cut(cut_at);
    std::vector<float> cut(count);
    wave.render(cut);
    const std::int64_t at = first_sample_at(cut_at, rate);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + at, whole.begin())) << "before the cut";
    EXPECT_NE(cut[at], whole[at]) << "the cut comes at its sample";
    EXPECT_LE(largest_step(cut, at - before, at + after), bound) << "cut";
    EXPECT_TRUE(all_zero(cut, at + after, count));
  }
}

// One note after another goes on at the same phase: the same pitch twice
// is one unbroken tone, and a change of pitch steps no more than either
// tone does by itself.
TEST(SquareWave, ConsecutiveTonesJoinWithoutASeam) {
  const int rate = 48000;
  const Time half = seconds(0.3) + 4321;
  const auto one = render({{0, 2 * half, 396}}, rate, rate);
  const auto two = render({{0, half, 396}, {half, half, 396}}, rate, rate);
  EXPECT_EQ(one, two);

  const double low = 1193182.0 / 3806, high = 1193182.0 / 3013;
  const auto a = render({{0, seconds(1), low}}, rate, rate);
  const auto b = render({{0, seconds(1), high}}, rate, rate);
  const double own = std::max(largest_step(a, rate / 10, rate), largest_step(b, rate / 10, rate));
  // The change falls on the low tone's negative half, phase about 0.6.
  const Time change = seconds(94.6 / low);
  const auto changed = render({{0, change, low}, {change, half, high}}, rate, rate);
  const std::int64_t at = first_sample_at(change, rate);
  EXPECT_LE(largest_step(changed, at - rate / 100, at + rate / 100), own * 1.05);
  // Restarting the phase would make one period around the change short.
  const auto up = rising_crossings(changed, at - rate / 50, at + rate / 50);
  ASSERT_GE(up.size(), 4u);
  for (std::size_t i = 1; i < up.size(); ++i) {
    EXPECT_GE(up[i] - up[i - 1], rate / high * 0.99) << up[i];
    EXPECT_LE(up[i] - up[i - 1], rate / low * 1.01) << up[i];
  }
}

// A cut drops what comes after it, in the tone it stops or in the silence
// before the next one.
TEST(SquareWave, ACutDropsEverythingAfterIt) {
  const int rate = 44100;
  const std::vector<SoundEntry> schedule = {
      {0, seconds(0.1), 440}, {seconds(0.1), seconds(0.1), 0}, {seconds(0.2), seconds(0.1), 660}};
  for (const double at : {0.05, 0.15, 0.2}) {
    SCOPED_TRACE(at);
    SquareWave wave(rate);
    for (const SoundEntry& entry : schedule) wave.play(entry);
    wave.cut(seconds(at));
    std::vector<float> x(rate / 2);
    wave.render(x);
    EXPECT_TRUE(all_zero(x, first_sample_at(seconds(at), rate) + rate / 200, x.size()));
    EXPECT_TRUE(wave.idle());
  }
}

// Goertzel: the power of the DFT bin at `cycles` periods per window.
double bin_power(const std::vector<double>& x, double cycles) {
  const double w = 2 * std::numbers::pi * cycles / x.size();
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (const double v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The share of a steady 3 kHz tone's power that is not at its harmonics:
// over one second at 44.1 kHz the tone repeats exactly, every harmonic is
// one bin, and by Parseval the rest is what folded back from above Nyquist.
double aliased_share(const std::vector<double>& second) {
  const double n = static_cast<double>(second.size());
  double total = 0;
  for (const double v : second) total += v * v;
  double harmonic = 0;
  for (int k = 1; k * 3000 < 22050; k += 2) harmonic += 2 * bin_power(second, k * 3000) / n;
  return (total - harmonic) / total;
}

TEST(SquareWave, NoAliasesFoldBackFromAboveNyquist) {
  const int rate = 44100;
  const auto x = render({{0, seconds(1.2), 3000}}, rate, rate * 11 / 10);
  const std::vector<double> ours(x.begin() + rate / 10, x.begin() + rate * 11 / 10);

  std::vector<double> naive(rate);
  for (int n = 0; n < rate; ++n) naive[n] = (n * 3000 % rate) * 2 < rate ? kA : -kA;

  const double naive_share = aliased_share(naive);
  EXPECT_GT(naive_share, 1e-2);  // the measure sees aliasing where there is some
  EXPECT_LT(aliased_share(ours), 1e-7);
}

}  // namespace
}  // namespace console::host
