#include "sound_queue.h"

#include <algorithm>
#include <cmath>

#include "errors.h"

namespace console {

namespace {
// Entries start where the one before ended, so that a tone queued as soon
// as the queue is empty follows it without a gap even when the program woke
// a moment late; after a real pause the next entry starts now.
constexpr host::Time kChainSlack = host::kUnitsPerTick / 4;

// A tone's length is a 16-bit count of ticks.
constexpr double kLongestToneTicks = 65536;
}  // namespace

void SoundQueue::forget_played() {
  const host::Time now = host_.now();
  while (!entry_ends_.empty() && entry_ends_.front() <= now) entry_ends_.pop_front();
}

// Waits without running key handlers: the sound is not a step of the flow.
void SoundQueue::wait_until(host::Time when) {
  while (host_.now() < when) {
    if (host_.closed()) throw ProgramClosed();
    host_.wait(when);
  }
}

void SoundQueue::queue(const Note& note) {
  if (note.length <= 0) return;
  forget_played();
  while (entry_ends_.size() >= kCapacity) {
    wait_until(entry_ends_.front());
    forget_played();
  }
  const host::Time now = host_.now();
  const host::Time start = queue_end_ >= now - kChainSlack ? queue_end_ : now;
  queue_end_ = start + note.length;
  host_.speaker_play({start, note.length, note.frequency});
  entry_ends_.push_back(queue_end_);
}

void SoundQueue::play_music(std::string_view music) {
  for (const Note& note : parse_music(music, music_, flavour_)) queue(note);
  if (!music_.background) wait_until_played();
}

void SoundQueue::tone(double frequency_hz, double duration_ticks) {
  // Written so that NaN fails every test: nothing but a number in range passes.
  const bool in_range = std::isfinite(frequency_hz) && frequency_hz >= 0 && duration_ticks >= 0 &&
                        duration_ticks < kLongestToneTicks;
  if (!in_range) throw RuntimeError(kIllegalFunctionCall);
  if (!music_.background) wait_until_played();
  queue({frequency_hz, tone_length(flavour_, duration_ticks)});
}

void SoundQueue::cut() {
  const host::Time now = host_.now();
  if (queue_end_ > now) host_.speaker_cut(now);
  entry_ends_.clear();
  queue_end_ = std::min(queue_end_, now);
}

}  // namespace console
