// Runs the game headless in a directory of its own under conditions a
// player's machine can impose: missing or damaged files, a file-size limit,
// an unprivileged user, a second game at the same time. Scripts, shots,
// sound logs and error output are kept beside that directory, so that the
// game's directory holds nothing but the game's files.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/headless_run.h"
#include "support/cp866_text.h"

namespace kravit_fault {

using kravit_test::cp866;
using kravit_test::Image;
using kravit_test::kSkipIntro;
using kravit_test::utf8;

// Script openings: the menu after the title animation, then an item.
inline const std::string kIntoGame = std::string(kSkipIntro) + "key Down\nkey Enter\n";
inline const std::string kIntoAdding = std::string(kSkipIntro) + "key Down\nkey Down\nkey Enter\n";
// A line typed and ended with Enter (UTF-8).
inline std::string typed(const std::string& line) { return "type " + line + "\nkey Enter\n"; }

// The rows (1 to 25) whose cell at `column` shows the line editor's
// inverted cell: its top-left pixel, blank in letters and digits, is white.
inline std::vector<int> inverted_rows(const Image& shot, int column) {
  std::vector<int> rows;
  for (int row = 1; row <= 25; ++row)
    if (shot.at(8 * (column - 1), 14 * (row - 1)) == 0xFFFFFFu) rows.push_back(row);
  return rows;
}

// The user a run is dropped to when root would ignore file permissions.
inline constexpr unsigned kNobody = 65534;

struct Launch {
  std::string script;
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes
  bool as_nobody = false;
};

struct Outcome {
  int exit_status = -1;  // -1: ended by a signal
  int signal = 0;
  std::string standard_error;
  long max_rss_kb = 0;
};

class GameDirectory {
 public:
  GameDirectory();  // empty; install_shipped_files() fills it
  ~GameDirectory();
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& game() const { return game_; }  // where the game runs
  const std::filesystem::path& io() const { return io_; }      // scripts, shots, logs

  void install_shipped_files();
  // Names and bytes are host names (UTF-8) and raw bytes.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  void remove(const std::string& name) const;
  // Every regular file of the game's directory, by host name.
  std::map<std::string, std::string> snapshot() const;
  // Hands every file to `uid`, so that a run as that user may write them.
  void give_to(unsigned uid) const;

  Outcome run(const Launch& launch) const;
  Outcome run(const std::string& script) const { return run(Launch{script, {}, {}, false}); }
  // Starts all at once, then waits for every one.
  std::vector<Outcome> run_together(const std::vector<Launch>& launches) const;

  // A shot named in a script as shot_path(name), read back.
  std::string shot_path(const std::string& name) const { return (io_ / name).string(); }
  Image shot(const std::string& name) const;

 private:
  std::filesystem::path root_, game_, io_;
};

// The names of the files that differ between two snapshots, or that only
// one of them holds: short to print, unlike the bytes.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after);
inline const std::vector<std::string> kNoFile;

// The host name of the per-letter file of a letter given in UTF-8.
std::string letter_file(const std::string& utf8_letter);

// True when standard error holds the line "Error <code> at pgm-ctr: <n>".
bool reports_error(const std::string& standard_error, int code);

// The whole of a file, empty when there is none.
std::string read_text(const std::filesystem::path& path);
// Whether the process is alive and not merely waiting to be reaped.
bool process_running(int pid);

// Whether a run as nobody is refused writing to `path` (a forked check).
bool nobody_is_refused_writing(const std::filesystem::path& path);

}  // namespace kravit_fault
