// Runs the programs of the system headless with a script, in a directory
// of their own, and reads back their shots. Runs may be put under what a
// player's machine can impose: a file-size limit, an unprivileged user,
// another program at the same time. Scripts are kept beside that
// directory, so that it holds nothing but what the programs and the test
// put there.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace kravit_test {

// Variables set for a run on top of the headless host's own.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct Launch {
  std::string program;
  std::string script;
  Environment environment;
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes
  bool as_nobody = false;                 // the files must be given to kNobody first
};

struct Outcome {
  int exit_status = -1;  // -1: ended by a signal
  int signal = 0;
  std::string standard_error;
  long max_rss_kb = 0;
  // The speech log the runner gave a run that names none of its own, when
  // the suite itself runs with KRAVIT_SPEECH_LOG set; empty otherwise.
  std::filesystem::path speech_log;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  std::uint32_t at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
  }
  friend bool operator==(const Image&, const Image&) = default;
};

Image read_png(const std::filesystem::path& path);

// The user a run is dropped to when root would ignore file permissions.
inline constexpr unsigned kNobody = 65534;

class HeadlessRunner {
 public:
  HeadlessRunner();  // a fresh, empty directory to run in

  const std::filesystem::path& directory() const { return directory_; }  // where programs run
  const std::filesystem::path& io() const { return io_; }  // beside it: scripts and logs

  Outcome run(const Launch& launch) const;
  Outcome run(const std::string& program, const std::string& script,
              const Environment& environment = {}) const;
  // Starts all at once, then waits for every one.
  std::vector<Outcome> run_together(const std::vector<Launch>& launches) const;

  // Hands every file to `uid`, so that a run as that user may write them.
  void give_to(unsigned uid) const;

  // A file of directory() by its host name, or any file by an absolute path.
  Image shot(const std::filesystem::path& name) const { return read_png(directory_ / name); }
  std::string file_bytes(const std::filesystem::path& name) const {
    return kravit_test::file_bytes(directory_ / name);
  }

 private:
  // The launch with its program, and what the program reads beside it,
  // copied where nobody may reach them.
  Launch reachable_by_nobody(Launch launch) const;

  TemporaryDirectory root_;
  std::filesystem::path directory_, io_;
};

// Whether a run as nobody is refused writing to `path` (a forked check).
bool nobody_is_refused_writing(const std::filesystem::path& path);

}  // namespace kravit_test
