// libFuzzer target for the text files: arbitrary file contents read by any
// sequence of item, line and end tests; appends over arbitrary contents;
// arbitrary file names. Each result is checked against a plain model of the
// rules, and any difference aborts.
//
// Input: byte 0 selects the run (top two bits) and, with byte 1, the reads;
// the rest is the file, or the lines and then the file, or a name.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp866.h"
#include "console/errors.h"
#include "console/files.h"

namespace {

constexpr char kMarker = 0x1A;

void dump(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "  %s (%zu bytes): ", label, bytes.size());
  for (const char c : bytes.substr(0, 200)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\')
      std::fputc(b, stderr);
    else
      std::fprintf(stderr, "\\x%02X", b);
  }
  std::fputc('\n', stderr);
}

[[noreturn]] void mismatch(const char* what, std::string_view got, std::string_view want) {
  std::fprintf(stderr, "text file fuzzer: %s\n", what);
  dump("got ", got);
  dump("want", want);
  std::abort();
}

void expect(bool ok, const char* what) {
  if (!ok) mismatch(what, {}, {});
}

// The reading rules, straight from their description, over bytes in memory.
class Model {
 public:
  explicit Model(std::string_view bytes) : b_(bytes) {}

  bool at_end() const { return p_ == b_.size() || b_[p_] == kMarker; }

  std::optional<std::string> item() {
    while (p_ < b_.size() && b_[p_] == ' ') ++p_;
    if (at_end()) return std::nullopt;
    std::string out;
    if (b_[p_] == '"') {
      const std::size_t close = b_.find('"', p_ + 1);
      if (close == std::string_view::npos) {
        out = b_.substr(p_ + 1);
        p_ = b_.size();
        return out;
      }
      out = b_.substr(p_ + 1, close - p_ - 1);
      p_ = close + 1;
      while (p_ < b_.size() && (b_[p_] == ' ' || b_[p_] == '\t' || b_[p_] == '\n')) ++p_;
      if (p_ < b_.size() && b_[p_] == ',') {
        ++p_;
      } else if (p_ < b_.size() && b_[p_] == '\r') {
        line_end();
      }
      return out;
    }
    for (; p_ < b_.size(); ++p_) {
      const char c = b_[p_];
      if (c == ',') {
        ++p_;
        break;
      }
      if (c == '\r') {
        line_end();
        break;
      }
      if (c == kMarker) break;
      if (c != '\t' && c != '\n') out += c;
    }
    return out;
  }

  std::optional<std::string> line() {
    if (at_end()) return std::nullopt;
    std::string out;
    while (p_ < b_.size() && b_[p_] != '\r' && b_[p_] != kMarker) out += b_[p_++];
    if (p_ < b_.size() && b_[p_] == '\r') line_end();
    return out;
  }

 private:
  void line_end() {
    ++p_;
    if (p_ < b_.size() && b_[p_] == '\n') ++p_;
  }

  std::string_view b_;
  std::size_t p_ = 0;
};

// The file after one line has been appended by the rules.
std::string appended(std::string file, std::string_view line) {
  const std::size_t from = file.size() > 256 ? file.size() - 256 : 0;
  const std::size_t marker = file.find(kMarker, from);
  if (marker != std::string::npos) file.resize(marker);
  return file.append(line).append("\r\n");
}

std::string g_directory;  // where the files are made
int g_directory_fd = -1;
int g_home_fd = -1;  // the fuzzer's own working directory, given back after each input

void write_file(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  expect(fd >= 0, "cannot make the input file");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    expect(n > 0, "cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string read_file(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  expect(fd >= 0, "cannot read back the file");
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// Leaves only `keep` in the directory; true when nothing else was there.
bool clean_directory(const char* keep) {
  bool clean = true;
  DIR* dir = opendir(".");
  expect(dir != nullptr, "cannot list the directory");
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == keep) continue;
    clean = false;
    ::unlink(name.c_str());
  }
  closedir(dir);
  return clean;
}

// Reads with the operations the control bits choose until the end.
void run_reads(unsigned ops, std::string_view bytes) {
  write_file("in.dat", bytes);
  console::TextFiles files;
  files.open("in.dat", console::FileMode::input, 1);
  Model model(bytes);
  // Every read takes at least one byte, so this bounds a correct reader.
  for (std::size_t step = 0; step <= bytes.size() + 1; ++step) {
    const bool end = files.at_end(1);
    expect(end == model.at_end(), "at_end differs");
    const unsigned op = (ops >> (2 * (step % 7))) & 3;
    if (end && op == 2) return;
    std::optional<std::string> got;
    std::optional<std::string> want = op == 1 ? model.line() : model.item();
    try {
      got = op == 1 ? files.read_whole_line(1) : files.read_item(1);
    } catch (const console::RuntimeError& e) {
      expect(e.code() == console::kInputPastEnd, "a read failed with another error");
    }
    if (got != want)
      mismatch(op == 1 ? "read_whole_line differs" : "read_item differs",
               got.value_or("(error 62)"), want.value_or("(error 62)"));
    if (!got) return;
  }
  expect(false, "reading never came to the end");
}

// Two appends, each on an opening of its own, as the game makes them.
void run_appends(std::string_view rest) {
  std::string_view lines[2];
  for (auto& line : lines) {
    if (rest.empty()) return;
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(rest[0]), rest.size() - 1);
    line = rest.substr(1, length);
    rest.remove_prefix(1 + length);
  }
  std::string want(rest);
  write_file("out.dat", want);
  console::TextFiles files;
  for (const auto line : lines) {
    files.open("out.dat", console::FileMode::append, 1);
    files.write_line(1, line);
    files.close(1);
    want = appended(want, line);
    const std::string got = read_file("out.dat");
    if (got != want) mismatch("append differs", got, want);
  }
}

bool bare_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool is_f_dat(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded == "f.dat";
}

// A name opens "f.dat" when it is that name in any Latin case, is refused
// when it is not a bare name, and otherwise names a file of its own.
void run_name(std::string_view name) {
  if (name.size() > 60) name = name.substr(0, 60);  // within the host's name length
  write_file("f.dat", "x\r\n");
  console::TextFiles files;
  int code = 0;
  try {
    files.open(name, console::FileMode::input, 1);
    expect(files.read_item(1) == "x", "opened another file than f.dat");
    files.close(1);
  } catch (const console::RuntimeError& e) {
    code = e.code();
  }
  const int want = !bare_name(name) ? console::kBadFileName
                   : is_f_dat(name) ? 0
                                    : console::kFileNotFound;
  expect(code == want, "opening for input gave the wrong outcome");

  code = 0;
  try {
    files.open(name, console::FileMode::append, 1);
    files.write_line(1, "y");
    files.close(1);
  } catch (const console::RuntimeError& e) {
    code = e.code();
  }
  expect(code == (bare_name(name) ? 0 : console::kBadFileName),
         "opening for append gave the wrong outcome");
  if (code == 0) {
    const std::string host = is_f_dat(name) ? "f.dat" : console::cp866_to_utf8(name);
    expect(read_file(host.c_str()) == (is_f_dat(name) ? "x\r\ny\r\n" : "y\r\n"),
           "append went elsewhere");
    ::unlink(host.c_str());
  }
  expect(clean_directory("f.dat"), "a file appeared that the name does not give");
}

void remove_directory() {
  if (g_directory.empty()) return;
  if (fchdir(g_directory_fd) == 0) clean_directory("");
  if (fchdir(g_home_fd) != 0) return;
  ::rmdir(g_directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kravit-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_directory = pattern;
  g_directory_fd = ::open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  g_home_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_directory_fd < 0 || g_home_fd < 0) std::abort();
  std::atexit(remove_directory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (fchdir(g_directory_fd) != 0) std::abort();
  try {
    switch (data[0] >> 6) {
      case 0:
      case 1:
        run_reads((data[0] & 0x3Fu) << 8 | data[1], rest);
        break;
      case 2:
        run_appends(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        break;
      case 3:
        run_name(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        break;
    }
  } catch (const console::RuntimeError& e) {
    std::fprintf(stderr, "text file fuzzer: unexpected error %d\n", e.code());
    std::abort();
  }
  clean_directory("");
  if (fchdir(g_home_fd) != 0) std::abort();
  return 0;
}
