// The speech channel read out by speech-dispatcher, through kravit-speech:
// a program of ours, started when speech is first turned on, that loads
// speech-dispatcher's client library and talks to the server (see
// ../speech_service/speech_protocol.h). The game never loads the library:
// one whose loading blocks or that crashes stops only that program. So
// without the library, without a server, or with one that does not answer
// within `answer_within`, the game plays on silent of speech, with one
// line on the warnings' stream, and speech is off until it is turned on
// again, which tries afresh.
//
// speech-dispatcher's priorities decide how a line meets what is being
// read: lines of priority "text" cut one another off (only the latest is
// said), lines of priority "message" wait their turn after one another
// and after nothing else. So every line goes as a message; an urgent one
// first cancels what this program has being read or waiting. The typing
// a line input echoes is read at once, at priority "important".
//
// The program is talked to on a worker thread of this object's own, which
// waits on it only for bounded times; the callers only hand it lines under
// a short lock.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "../host.h"

namespace console::host {

class SpeechDispatcher {
 public:
  struct Options {
    std::string helper;  // kravit-speech's path
    std::string library = "libspeechd.so.2";
    std::string client = "kravit";  // how the server names this program
    std::FILE* warnings = stderr;
    // How long connecting (starting the server too), and then each order,
    // may take before speech counts as failed. Starting a server takes a
    // fraction of a second; one that has not answered in two has hung, and
    // a player who starts it by hand turns speech on again.
    std::chrono::milliseconds answer_within = std::chrono::seconds(2);
    // How long the end waits for the last lines to be handed over; what
    // is still talking to the server then is ended, so that a close never
    // waits on speech for longer.
    std::chrono::milliseconds exit_within = std::chrono::milliseconds(250);
    // Called on the worker's thread when speech has failed and is off.
    std::function<void()> failed;
  };

  explicit SpeechDispatcher(Options options);
  ~SpeechDispatcher();
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  // Off, lines are dropped and what is being read is cancelled, or cut
  // off by `last_words`, which are let be heard. On, a speech that has
  // failed (or was never on) starts afresh. Any thread.
  void set_on(bool on, std::string_view last_words = {});
  // On, and not failed since.
  bool on() const;

  // Hands a line over to be read; never waits on the server. Any thread.
  void say(std::string_view text, Urgency urgency);
  // A line input's typing, read at once: a character typed, a character
  // erased, a line cleared. Any thread.
  void echo(Host::Echo what, std::string_view text);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace console::host
