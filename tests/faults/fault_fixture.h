// The game run headless in a directory of its own under conditions a
// player's machine can impose: missing or damaged files, a file-size limit,
// an unprivileged user, a second game at the same time. Scripts, shots,
// sound logs and error output are kept beside that directory, so that the
// game's directory holds nothing but the game's files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cp866_text.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"
#include "support/test_files.h"

namespace kravit_fault {

using kravit_test::cp866;
using kravit_test::file_bytes;
using kravit_test::Image;
using kravit_test::kIntoAdding;
using kravit_test::kIntoGame;
using kravit_test::kNobody;
using kravit_test::kSkipIntro;
using kravit_test::Launch;
using kravit_test::nobody_is_refused_writing;
using kravit_test::Outcome;
using kravit_test::typed;
using kravit_test::utf8;

// The rows (1 to 25) whose cell at `column` shows the line editor's
// inverted cell: its top-left pixel, blank in letters and digits, is white.
inline std::vector<int> inverted_rows(const Image& shot, int column) {
  std::vector<int> rows;
  for (int row = 1; row <= 25; ++row)
    if (shot.at(8 * (column - 1), 14 * (row - 1)) == 0xFFFFFFu) rows.push_back(row);
  return rows;
}

class GameDirectory {
 public:
  GameDirectory() = default;  // empty; install_shipped_files() fills it

  const std::filesystem::path& game() const { return runner_.directory(); }  // where the game runs
  const std::filesystem::path& io() const { return runner_.io(); }           // scripts, shots, logs

  void install_shipped_files();
  // Names and bytes are host names (UTF-8) and raw bytes.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const { return file_bytes(game() / name); }
  void remove(const std::string& name) const { std::filesystem::remove(game() / name); }
  // Every regular file of the game's directory, by host name.
  std::map<std::string, std::string> snapshot() const;
  // Hands every file to `uid`, so that a run as that user may write them.
  void give_to(unsigned uid) const { runner_.give_to(uid); }

  // Runs the game, unless the launch names another program.
  Outcome run(const Launch& launch) const { return run_together({launch}).front(); }
  Outcome run(const std::string& script) const;
  // Starts all at once, then waits for every one.
  std::vector<Outcome> run_together(std::vector<Launch> launches) const;

  // A shot named in a script as shot_path(name), read back.
  std::string shot_path(const std::string& name) const { return (io() / name).string(); }
  Image shot(const std::string& name) const { return runner_.shot(io() / name); }

 private:
  kravit_test::HeadlessRunner runner_;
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

// Whether the process is alive and not merely waiting to be reaped.
bool process_running(int pid);

// What became of a program that wrote its pid into a file: whether it ran
// at all, and whether it was still running when asked; then it is killed,
// so that a test leaves nothing of its own behind.
struct RecordedProcess {
  bool ran = false;
  bool was_running = false;
};
RecordedProcess end_recorded_process(const std::filesystem::path& pid_file);

}  // namespace kravit_fault
