// The speech channel of one program's console: the text the program
// printed, read out row by row in reading order when the program next
// waits; the program's own lines for what the screen says only by drawing
// or by silence; and the player's requests, answered without the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "screen.h"

namespace console {

// The rows the program printed since they were last read, as code page 866
// lines: within a row the printed runs in column order, blanks and box
// drawing between words squeezed to one blank; rows of nothing but blanks
// say nothing.
std::vector<std::string> printed_rows(const Screen& screen);

// "Москва: М, О, С, К, В, А", letters named where their sound alone would
// not tell them apart ("Й" is "и краткое", "Ь" "мягкий знак"); UTF-8.
std::string spelled(std::string_view word);

class Speech {
 public:
  explicit Speech(host::Host& host) : host_(host) {}

  // Hands what the screen printed and has not read yet to the host.
  void read_printed(Screen& screen);
  // One line of the program's (UTF-8), after what it printed.
  void announce(Screen& screen, std::string_view text, host::Urgency urgency);
  // The program waits for the player: what was said since it last waited
  // is what a request to repeat says again.
  void program_waits(Screen& screen);
  // Answers a press that is a request of the speech channel; false for
  // every other press, which is the program's. `held` is the program's
  // line for a trapped key's press that waits for its handler (UTF-8;
  // empty for none): the state request says it first.
  bool answer(const host::KeyPress& press, std::string_view held = {});

  // What the requests say: where the program stands, and the word to
  // spell (UTF-8; empty for none).
  void set_state(std::string_view text) { state_ = text; }
  void set_word(std::string_view word) { word_ = word; }

 private:
  void say(std::string utf8, host::Urgency urgency);
  void say_again(const std::vector<std::string>& lines);

  host::Host& host_;
  std::vector<std::string> said_;       // since the program last waited (UTF-8)
  std::vector<std::string> said_last_;  // before that wait
  std::string state_;
  std::string word_;
};

}  // namespace console
