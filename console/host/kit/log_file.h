// The file a log variable of the environment names (KRAVIT_SOUND_LOG,
// KRAVIT_SPEECH_LOG), opened for writing afresh, and its lines written
// whole or not at all.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace console::host {

// The file `path`, the value of `variable`: nothing when it is unset or
// empty; throws std::runtime_error naming `what`, the path and the variable
// when the file cannot be written or is not a regular file or a terminal (a
// FIFO, a device: it could hold the start or swallow the log). Never waits
// for a reader.
std::FILE* open_log_named_by(const char* variable, const std::optional<std::string>& path,
                             const char* what);

// A log's file and the name its failures are told by.
class LogFile {
 public:
  explicit LogFile(std::FILE* file = nullptr, std::string name = "the log")
      : file_(file), name_(std::move(name)) {}
  // The file the variable names (open_log_named_by), named as its refusal is.
  static LogFile named_by(const char* variable, const std::optional<std::string>& path,
                          const char* what);

  bool active() const { return file_ != nullptr && !failed_; }
  // One write of the whole line. One that cannot be written whole leaves
  // nothing of itself in a regular file, ends the log (nothing more is
  // written) and throws std::runtime_error "cannot write NAME: WHY".
  void write_line(std::string_view line);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string name_;
  bool failed_ = false;
};

}  // namespace console::host
