/*
 * Formats each announcement as one tab-separated line and hands it to the log file at once, with
 * no queue in between.
 */
#include "speech_log.h"

#include <cstdio>
#include <string>

#include "log_file.h"

namespace console::host {

SpeechLog SpeechLog::from_environment(const Environment& environment) {
  return SpeechLog(
      LogFile::named_by("KRAVIT_SPEECH_LOG", environment.kravit_speech_log, "speech log"));
}

void SpeechLog::say(Time at, std::string_view text, Urgency urgency) {
  if (!file_.active()) return;
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(at) / kUnitsPerSecond);
  std::string line =
      std::string(seconds) + '\t' + (urgency == Urgency::urgent ? "urgent" : "polite") + '\t';
  const std::size_t text_start = line.size();
  line += text;
  // Starts past the prefix so that its two tabs survive. Without the cast, bytes from 128 up would
  // be negative where char is signed and be blanked.
  for (std::size_t i = text_start; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) < ' ') line[i] = ' ';
  line += '\n';
  file_.write_line(line);
}

}  // namespace console::host
