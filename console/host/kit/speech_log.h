// The record of the speech channel, for KRAVIT_SPEECH_LOG: one line an
// announcement, "seconds<TAB>polite|urgent<TAB>text", as it is made.
#pragma once

#include <cstdio>
#include <string_view>

#include "../host.h"
#include "environment.h"
#include "log_file.h"

namespace console::host {

class SpeechLog {
 public:
  // The log the environment names, or an inactive one; throws
  // std::runtime_error naming KRAVIT_SPEECH_LOG when it cannot be written.
  static SpeechLog from_environment(const Environment& environment);
  explicit SpeechLog(std::FILE* file = nullptr) : file_(file, "the speech log") {}
  explicit SpeechLog(LogFile file) : file_(std::move(file)) {}

  // Active until a line could not be written.
  bool active() const { return file_.active(); }
  // Written out at once: a run that ends abruptly keeps what was said.
  // Tabs and line ends within the text become blanks, so a line stays one.
  // A line that cannot be written whole throws std::runtime_error
  // (LogFile::write_line).
  void say(Time at, std::string_view text, Urgency urgency);

 private:
  LogFile file_;
};

}  // namespace console::host
