#include "speech_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace console::host {

SpeechLog SpeechLog::from_environment() {
  const char* path = std::getenv("KRAVIT_SPEECH_LOG");
  if (!path || !*path) return SpeechLog();
  const auto refuse = [&](int error) {
    return std::runtime_error(std::string("cannot write the speech log ") + path +
                              " (KRAVIT_SPEECH_LOG): " + std::strerror(error));
  };
  std::FILE* file = std::fopen(path, "w");
  if (!file) throw refuse(errno);
  // As the sound log: a device that takes no bytes is told of now.
  if (::write(fileno(file), "", 0) < 0) {
    const int error = errno;
    std::fclose(file);
    throw refuse(error);
  }
  return SpeechLog(file);
}

void SpeechLog::say(Time at, std::string_view text, Urgency urgency) {
  if (!file_) return;
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  std::fprintf(file_.get(), "%.6f\t%s\t%s\n", static_cast<double>(at) / kUnitsPerSecond,
               urgency == Urgency::urgent ? "urgent" : "polite", line.c_str());
  std::fflush(file_.get());
}

}  // namespace console::host
