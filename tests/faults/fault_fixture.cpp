/*
 * Fills a game directory, runs the game in it and examines what the run left behind. A test
 * installs the shipped files first, may then overwrite one with write(), and compares snapshots
 * from before and after the run with changed_files(). Both run() overloads go through
 * run_together(), which leaves the launching to runner_. The process checks read Linux's /proc.
 */
#include "fault_fixture.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "game/city_lists.h"

namespace kravit_fault {

namespace fs = std::filesystem;

void GameDirectory::install_shipped_files() {
  // Subdirectories are skipped, and copy_file throws if the name already exists, so this must come
  // before any write() of a shipped name.
  for (const auto& entry : fs::directory_iterator(KRAVIT_DATA_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), game() / entry.path().filename());
}

void GameDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(game() / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::map<std::string, std::string> GameDirectory::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(game()))
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), game()).string();
      files[name] = read(name);
    }
  return files;
}

Outcome GameDirectory::run(const std::string& script) const {
  Launch launch;
  launch.script = script;
  return run(launch);
}

std::vector<Outcome> GameDirectory::run_together(std::vector<Launch> launches) const {
  for (Launch& launch : launches)
    if (launch.program.empty()) launch.program = KRAVIT_BINARY;
  return runner_.run_together(launches);
}

std::string letter_file(const std::string& utf8_letter) {
  return utf8(game::letter_file_name(cp866(utf8_letter)));
}

std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before)
    if (!after.contains(name) || after.at(name) != bytes) names.push_back(name);
  // Only names new in `after` are added here, so a file whose bytes changed is listed once.
  for (const auto& [name, bytes] : after)
    if (!before.contains(name)) names.push_back(name);
  return names;
}

bool reports_error(const std::string& standard_error, int code) {
  const std::regex line("(^|\n)Error " + std::to_string(code) + " at pgm-ctr: [0-9]+(\n|$)");
  return std::regex_search(standard_error, line);
}

bool process_running(int pid) {
  // The state follows the command's closing parenthesis in /proc/<pid>/stat.
  const std::string stat = file_bytes("/proc/" + std::to_string(pid) + "/stat");
  // The command may itself hold a parenthesis, so the last one counts: in "12 (a) b) S" it is at 8
  // and the state at 10.
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] != 'Z';
}

RecordedProcess end_recorded_process(const std::filesystem::path& pid_file) {
  const std::string pid_text = file_bytes(pid_file);
  if (pid_text.empty()) return {};
  const int pid = std::stoi(pid_text);
  const bool running = process_running(pid);
  // The state was taken before the kill, so was_running tells how the test found the process.
  if (running) ::kill(pid, SIGKILL);
  return {true, running};
}

}  // namespace kravit_fault
