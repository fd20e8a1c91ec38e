// The game's lookup of a typed city in its per-letter file (every line
// read, as the game does) in files of 1 MiB, 100 MiB and 1 GiB of city
// lines, and in a sparse file of 1 GiB of NUL bytes (one line): the time of
// one lookup, and the peak memory it adds, measured in a child process
// that makes one lookup and nothing else. The files are made once, in a
// temporary directory, and are in the page cache when timed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/cp866.h"
#include "console/files.h"
#include "game/city_lists.h"

namespace {

namespace fs = std::filesystem;
using namespace console::literals;

constexpr std::int64_t kMiB = 1 << 20;

// Cities of one or two words on "а", made of syllables, one a line.
std::string city_lines(std::size_t size) {
  static const char* const kSyllables[] = {"ба", "ка", "ра", "н",  "ск", "ов", "ин", "ево",
                                           "гр", "ль", "ма", "до", "ри", "та", "ну", "ле"};
  static const char* const kSecond[] = {" Новый", " Старый", "-на-Волге", " Верхний"};
  std::mt19937 random(19);
  std::string lines;
  while (lines.size() < size) {
    std::string city = "А";
    for (std::uint32_t n = 2 + random() % 3; n > 0; --n) city += kSyllables[random() % 16];
    if (random() % 7 == 0) city += kSecond[random() % 4];
    lines += *console::utf8_to_cp866(city) + "\r\n";
  }
  return lines;
}

// A directory per size holding the letter file, made when first asked for
// and removed at the end of the run.
class Files {
 public:
  ~Files() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  const fs::path& directory_for(std::int64_t size, bool sparse) {
    const auto key = std::pair(size, sparse);
    auto found = made_.find(key);
    if (found != made_.end()) return found->second;
    if (root_.empty()) {
      std::string name = (fs::temp_directory_path() / "kravit-large-files-XXXXXX").string();
      if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
      root_ = name;
    }
    const fs::path directory = root_ / (std::to_string(size) + (sparse ? "-sparse" : ""));
    fs::create_directory(directory);
    if (sparse) {
      std::ofstream(directory / "аp.dat", std::ios::binary).flush();
      fs::resize_file(directory / "аp.dat", static_cast<std::uintmax_t>(size));
      return made_.emplace(key, directory).first->second;
    }
    // One MiB of lines, repeated: the lookup reads every line whatever they are.
    const std::string block = city_lines(static_cast<std::size_t>(std::min(size, kMiB)));
    std::ofstream out(directory / "аp.dat", std::ios::binary);
    for (std::int64_t written = 0; written < size;) {
      const auto n =
          std::min<std::int64_t>(size - written, static_cast<std::int64_t>(block.size()));
      out.write(block.data(), n);
      written += n;
    }
    if (!out.flush()) throw std::runtime_error("cannot write the letter file");
    return made_.emplace(key, directory).first->second;
  }

 private:
  fs::path root_;
  std::map<std::pair<std::int64_t, bool>, fs::path> made_;
};

Files files;

// The game's lookup of a city that the file does not hold.
bool look_up() {
  console::TextFiles text_files;
  game::PlainListFiles list(text_files);
  return game::letter_file_contains(list, "а"_866, "Ааааа"_866);
}

// A figure of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 if none.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return -1;
}

// Starts the peak resident size afresh from what is resident now, once the
// heap has given back what the making of the files left free, so that a
// lookup that reuses freed pages is not measured short.
bool reset_peak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// The peak memory one lookup adds, in KiB, made in a child; -1 when the
// child failed or cannot measure it.
long lookup_peak_growth_kib() {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(pipe_ends[0]);
    long growth = -1;
    try {
      if (reset_peak()) {
        const long before = status_kib("VmHWM");
        look_up();
        growth = status_kib("VmHWM") - before;
      }
    } catch (...) {
    }
    const ssize_t ignored = write(pipe_ends[1], &growth, sizeof growth);
    (void)ignored;
    _exit(0);
  }
  close(pipe_ends[1]);
  long growth = -1;
  if (read(pipe_ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return growth;
}

void look_up_in(benchmark::State& state, bool sparse) {
  const std::int64_t size = state.range(0);
  const fs::path previous = fs::current_path();
  fs::current_path(files.directory_for(size, sparse));
  const long growth = lookup_peak_growth_kib();
  for (auto _ : state) benchmark::DoNotOptimize(look_up());
  fs::current_path(previous);
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MiB"] = static_cast<double>(size) / kMiB;
  state.counters["peak_growth_MiB"] = growth < 0 ? -1.0 : static_cast<double>(growth) / 1024;
}

void BM_LookupInLetterFile(benchmark::State& state) { look_up_in(state, false); }
BENCHMARK(BM_LookupInLetterFile)
    ->Arg(kMiB)
    ->Arg(100 * kMiB)
    ->Arg(1024 * kMiB)
    ->Unit(benchmark::kMillisecond);

void BM_LookupInSparseFile(benchmark::State& state) { look_up_in(state, true); }
BENCHMARK(BM_LookupInSparseFile)->Arg(1024 * kMiB)->Unit(benchmark::kMillisecond);

}  // namespace
