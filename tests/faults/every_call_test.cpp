// Each file system call of the text files and of the first start's copy
// failing in turn: for N = 1, 2, ... until a run has no fault, the N-th
// call fails with an errno, or is a short write, and afterwards the error
// reported is the one the errno means (nothing after a retried EINTR or a
// completed short write), and no file is half written. Then every call from
// the N-th on fails, so that the rollback of a failed append fails too:
// that must be reported, not dropped. The number of faults each scenario
// had goes to the test output.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/files.h"
#include "files/faulty_file_system.h"
#include "files/file_fixture.h"
#include "game/player_directory.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

namespace fs = std::filesystem;
using console::FileMode;
using console::TextFiles;
using Fault = FaultyFileSystem::Fault;

struct FaultKind {
  const char* name;
  Fault fault;
  int error;
  int code;  // the error number reported; 0: none
};

const FaultKind kKinds[] = {
    {"ENOSPC", Fault::error, ENOSPC, console::kDiskFull},
    {"EIO", Fault::error, EIO, console::kDeviceIoError},
    {"EACCES", Fault::error, EACCES, console::kAccessDenied},
    {"EINTR", Fault::error, EINTR, 0},
    {"short write", Fault::short_write, 0, 0},
};

// Calls that only let go of a file: a failure there loses nothing written,
// so the operation may report it or not.
bool lets_go(const std::string& call) { return call == "close" || call == "unlock"; }

// Runs `run` with the N-th call faulty for N = 1, 2, ... until a run has no
// fault; returns how many runs had one.
int for_each_call(const FaultKind& kind, const std::function<void(FaultyFileSystem&)>& run) {
  int injected = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("fault at call " + std::to_string(n));
    FaultyFileSystem faulty;
    faulty.fault_at(n, kind.fault, kind.error);
    run(faulty);
    if (faulty.injected()) ++injected;
    if (n > faulty.calls()) return injected;
  }
}

const std::string kLetterFile = cp866("аp.dat");
const std::string kLetterHost = "аp.dat";
const std::string kKept = cp866("Абакан") + "\r\n";
const std::string kHidden(100, 'h');
const std::vector<std::string> kLines = {cp866("Архангельск"), cp866("Астрахань"), cp866("Анапа")};

// The letter file after the first `lines` appended lines.
std::string after_lines(std::size_t lines) {
  if (lines == 0) return kKept + "\x1A" + kHidden;
  std::string bytes = kKept;
  for (std::size_t i = 0; i < lines; ++i) bytes += kLines[i] + "\r\n";
  return bytes;
}

struct AppendRun {
  int code;
  std::size_t lines;  // appended before the end
};

// Opens the letter file, appends the three lines, closes it.
AppendRun append_three(console::FileSystem& with) {
  write_file(kLetterHost, after_lines(0));
  TextFiles files;
  AppendRun run{0, 0};
  UsingFileSystem using_it(with);
  run.code = error_of([&] {
    files.open(kLetterFile, FileMode::append, 1);
    for (const auto& line : kLines) {
      files.write_line(1, line);
      ++run.lines;
    }
    files.close(1);
  });
  files.close_all();
  return run;
}

class EveryCallTest : public ::testing::Test {
 protected:
  static void report(const std::string& scenario, const std::map<std::string, int>& counts,
                     const std::string& more = "") {
    std::string line = scenario + ":";
    int total = 0;
    for (const auto& [kind, n] : counts)
      line += " " + kind + " " + std::to_string(n) + ",", total += n;
    line += " total " + std::to_string(total) + more;
    std::cout << "[ faults   ] " << line << "\n";
    RecordProperty(scenario, line);
  }

  WorkingDirectory dir_;
};

TEST_F(EveryCallTest, AppendOfThreeLinesOverAMarker) {
  std::map<std::string, int> counts;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    counts[kind.name] = for_each_call(kind, [&](FaultyFileSystem& faulty) {
      const AppendRun run = append_three(faulty);
      const std::string bytes = file_bytes(kLetterHost);
      if (!faulty.injected() || kind.code == 0) {
        EXPECT_EQ(run.code, 0) << faulty.injected_call();
        EXPECT_EQ(bytes, after_lines(kLines.size()));
        return;
      }
      if (lets_go(faulty.injected_call()) && run.code == 0) {
        EXPECT_EQ(bytes, after_lines(kLines.size()));
        return;
      }
      EXPECT_EQ(run.code, kind.code) << faulty.injected_call();
      // The failed line is taken back byte for byte.
      EXPECT_EQ(bytes, after_lines(run.lines)) << faulty.injected_call();
    });
  }
  report("append of three lines", counts);
}

TEST_F(EveryCallTest, FailedRollbackOfAnAppendIsReported) {
  int injected = 0;
  int not_put_back = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("every call fails from call " + std::to_string(n));
    FaultyFileSystem faulty;
    faulty.fail_from(n, ENOSPC);
    const AppendRun run = append_three(faulty);
    if (faulty.injected()) ++injected;
    if (!faulty.injected()) {
      EXPECT_EQ(run.code, 0);
      break;
    }
    const std::string bytes = file_bytes(kLetterHost);
    // Disk full only when the file is as the last whole line left it;
    // a file that could not be put back is a device error.
    if (bytes == after_lines(run.lines) || lets_go(faulty.injected_call())) {
      EXPECT_TRUE(run.code == console::kDiskFull || run.code == 0) << run.code;
    } else {
      EXPECT_EQ(run.code, console::kDeviceIoError) << faulty.injected_call();
      ++not_put_back;
    }
  }
  EXPECT_GT(not_put_back, 0) << "no run failed to put the file back";
  report("append with every call failing from the N-th", {{"ENOSPC", injected}},
         "; not put back (57) " + std::to_string(not_put_back));
}

TEST_F(EveryCallTest, WholeReadOfACityFile) {
  std::string city_file;
  std::vector<std::string> cities;
  for (const char* name : {"Абакан", "Анадырь", "Ачинск"}) {
    cities.push_back(cp866(name));
    city_file += "\"" + cities.back() + "\"\r\n";
  }
  city_file += "\x1A";
  write_file(kLetterHost, city_file);
  std::map<std::string, int> counts;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    counts[kind.name] = for_each_call(kind, [&](FaultyFileSystem& faulty) {
      TextFiles files;
      std::vector<std::string> read;
      int code = 0;
      {
        UsingFileSystem using_it(faulty);
        code = error_of([&] {
          files.open(kLetterFile, FileMode::input, 1);
          while (!files.at_end(1)) read.push_back(files.read_item(1));
          files.close(1);
        });
        files.close_all();
      }
      EXPECT_EQ(file_bytes(kLetterHost), city_file);
      if (!faulty.injected() || kind.code == 0 || (lets_go(faulty.injected_call()) && code == 0)) {
        EXPECT_EQ(code, 0) << faulty.injected_call();
        EXPECT_EQ(read, cities);
        return;
      }
      EXPECT_EQ(code, kind.code) << faulty.injected_call();
    });
  }
  report("whole read of a city file", counts);
}

TEST_F(EveryCallTest, FirstStartCopy) {
  const fs::path shipped = dir_.parent() / "shipped";
  const fs::path player = dir_.parent() / "player";
  fs::create_directory(shipped);
  write_file(shipped / "letter.dat", after_lines(1));
  write_file(shipped / "kravit.dat", std::string(70000, 'k'));  // more than one block
  std::map<std::string, int> counts;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    counts[kind.name] = for_each_call(kind, [&](FaultyFileSystem& faulty) {
      fs::remove_all(player);
      std::string message;
      {
        UsingFileSystem using_it(faulty);
        try {
          game::enter_player_directory(shipped, player);
        } catch (const std::runtime_error& e) {
          message = e.what();
        }
      }
      fs::current_path(dir_.path());
      const std::string call = faulty.injected_call();
      // What is there under a shipped name is the whole file; a temporary
      // file stays only when its removal was what failed.
      for (const auto& entry : fs::directory_iterator(player)) {
        const std::string name = entry.path().filename();
        if (fs::exists(shipped / name))
          EXPECT_EQ(file_bytes(entry.path()), file_bytes(shipped / name)) << name;
        else
          EXPECT_EQ(call, "unlink") << name;
      }
      if (!faulty.injected() || kind.code == 0 || call == "unlink" ||
          (lets_go(call) && message.empty())) {
        EXPECT_EQ(message, "") << call;
        if (call != "unlink") {
          EXPECT_TRUE(fs::exists(player / "letter.dat"));
          EXPECT_TRUE(fs::exists(player / "kravit.dat"));
        }
        return;
      }
      EXPECT_NE(message.find(std::strerror(kind.error)), std::string::npos)
          << call << ": " << message;
    });
  }
  report("first-start copy", counts);
}

}  // namespace
}  // namespace kravit_test
