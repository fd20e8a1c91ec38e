/*
 * Writes each announcement as one flushed line to the log the environment names, or nothing when
 * there is no log.
 */
#include "speech_log.h"

#include <string>

#include "log_file.h"

namespace console::host {

SpeechLog SpeechLog::from_environment() {
  return SpeechLog(open_log_named_by("KRAVIT_SPEECH_LOG", "speech log"));
}

void SpeechLog::say(Time at, std::string_view text, Urgency urgency) {
  if (!file_) return;
  std::string line(text);
  // The cast keeps bytes above 127, negative in a signed char, from being blanked.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  std::fprintf(file_.get(), "%.6f\t%s\t%s\n", static_cast<double>(at) / kUnitsPerSecond,
               urgency == Urgency::urgent ? "urgent" : "polite", line.c_str());
  std::fflush(file_.get());
}

}  // namespace console::host
