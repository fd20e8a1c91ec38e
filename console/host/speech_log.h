// The record of the speech channel, for KRAVIT_SPEECH_LOG: one line an
// announcement, "seconds<TAB>polite|urgent<TAB>text", as it is made.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "host.h"

namespace console::host {

class SpeechLog {
 public:
  // The log the environment names, or an inactive one; throws
  // std::runtime_error naming KRAVIT_SPEECH_LOG when it cannot be written.
  static SpeechLog from_environment();
  explicit SpeechLog(std::FILE* file = nullptr) : file_(file) {}

  bool active() const { return file_ != nullptr; }
  // Written out at once: a run that ends abruptly keeps what was said.
  // Tabs and line ends within the text become blanks, so a line stays one.
  void say(Time at, std::string_view text, Urgency urgency);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace console::host
