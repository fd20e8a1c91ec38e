// The sound queue of one program: tones and silences handed to the host's
// speaker in order, each starting where the one before ends, and never
// more than a few dozen ahead of what is sounding.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "host/host.h"
#include "music.h"

namespace console {

class SoundQueue {
 public:
  // Entries the queue holds before a program adding one waits.
  static constexpr std::size_t kCapacity = 32;

  SoundQueue(host::Host& host, SoundFlavour flavour) : host_(host), flavour_(flavour) {}

  // Queues what the music string says; in the foreground (the default),
  // waits until it has been played.
  void play_music(std::string_view music);
  // A tone (or, at frequency 0, a silence) of `duration_ticks` clock
  // ticks; in the foreground it first waits for what is queued.
  void tone(double frequency_hz, double duration_ticks);
  // Stops the music at once.
  void cut();
  // Waits until everything queued has been played.
  void wait_until_played() { wait_until(queue_end_); }

 private:
  void queue(const Note& note);
  void wait_until(host::Time when);
  void forget_played();

  host::Host& host_;
  SoundFlavour flavour_;
  MusicSettings music_;
  std::deque<host::Time> entry_ends_;  // of the entries still queued or sounding
  host::Time queue_end_ = 0;           // when the last queued entry ends
};

}  // namespace console
