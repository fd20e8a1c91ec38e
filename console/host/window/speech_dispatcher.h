// The speech channel read out by speech-dispatcher. Its client library is
// loaded when speech is first turned on, so the game neither links it nor
// needs it; without it (or without a server to talk to) the game plays on
// silent of speech, with one line on the warnings' stream.
//
// speech-dispatcher's priorities decide how a line meets what is being
// read: lines of priority "text" cut one another off (only the latest is
// said), lines of priority "message" wait their turn after one another
// and after nothing else. So every line goes as a message; an urgent one
// first cancels what this program has being read or waiting.
//
// Connecting may start the server and take seconds, and every call of the
// library waits for the server's answer, so they all happen on a worker
// thread of this object's own; the callers only hand it lines under a
// short lock.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "../host.h"

namespace console::host {

class SpeechDispatcher {
 public:
  struct Options {
    std::string library = "libspeechd.so.2";
    std::string client = "kravit";  // how the server names this program
    std::FILE* warnings = stderr;
    // How long the end waits for the worker to finish with the server; one
    // that hangs is left behind rather than hold the program's exit.
    std::chrono::milliseconds exit_within = std::chrono::seconds(2);
  };

  SpeechDispatcher() : SpeechDispatcher(Options{}) {}
  explicit SpeechDispatcher(Options options);
  ~SpeechDispatcher();
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  // Off, lines are dropped and what is being read is cancelled; the first
  // time it is on, the library is loaded and the server reached. Any
  // thread.
  void set_on(bool on);
  bool on() const;

  // Hands a line over to be read; never waits on the server. Any thread.
  void say(std::string_view text, Urgency urgency);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace console::host
