// Cities brought in from a player's text file, added by the game's own
// rules over text files of their own: no console runs.
#include "game/city_import.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp866.h"
#include "console/file_system.h"
#include "console/files.h"
#include "files/file_fixture.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

std::string letters() {
  std::string text;
  for (const game::LetterBlock& block : game::letter_blocks)
    text += std::string(block.letter) + "\r\n";
  return text;
}

const std::string kK = cp866("к") + "p.dat";
const std::string kN = cp866("н") + "p.dat";

class CityImport : public FilesTest {
 protected:
  CityImport() {
    write_file("letter.dat", letters());
    write_file(utf8(kK), cp866("кравитов\r\nкратово\r\n") + "\x1A");
    write_file(utf8(kN), cp866("нарва\r\n"));
  }
  game::ImportResult run(std::string_view text) {
    game::PlainListFiles lists(files_);
    return game::import_cities(lists, text);
  }
};

TEST_F(CityImport, AddsNewCitiesAndCountsTheListedOnes) {
  // LF and CR LF ends, a byte order mark, blank lines; a city twice.
  const auto r = run("\xEF\xBB\xBFкравитодин\nнарва\r\n\r\nновокравитск\nкравитодин\nкратово\n");
  EXPECT_EQ(r.fault, game::ImportFault::none);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.listed, 3);
  // The first line goes over the 1Ah, as the game's own append puts it.
  EXPECT_EQ(file_bytes(utf8(kK)), cp866("кравитов\r\nкратово\r\nкравитодин\r\n"));
  EXPECT_EQ(file_bytes(utf8(kN)), cp866("нарва\r\nновокравитск\r\n"));
}

TEST_F(CityImport, TakesWhatTheGameFieldTakes) {
  // A blank inside is the city's; 255 bytes fill the field; bare CR ends.
  const std::string text = "кравит два\rк" + std::string(254, '-') + "\r";
  const auto r = run(text);
  EXPECT_EQ(r.fault, game::ImportFault::none);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(file_bytes(utf8(kK)),
            cp866("кравитов\r\nкратово\r\nкравит два\r\nк") + std::string(254, '-') + "\r\n");
  EXPECT_EQ(run("").added, 0);
}

// The cities added one by one as the adding screen adds them.
game::ImportResult one_by_one(console::TextFiles& files, std::string_view text) {
  game::PlainListFiles lists(files);
  game::ImportResult r;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string city = *console::utf8_to_cp866(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    const std::string first = city.substr(0, 1);
    if (game::letter_file_contains(lists, first, city)) {
      ++r.listed;
    } else {
      game::append_to_letter_file(lists, first, city);
      ++r.added;
    }
  }
  return r;
}

struct Start {
  const char* name;
  std::string k;  // кp.dat before the import
};
void PrintTo(const Start& c, std::ostream* os) { *os << c.name; }

const Start kStarts[] = {
    {"Plain", cp866("кравитов\r\nкратово\r\n")},
    {"Empty", ""},
    {"MarkerAtTheEnd", cp866("кравитов\r\n") + "\x1A"},
    {"MarkerHidingLines", cp866("кравитов\r\n") + "\x1A" + cp866("кравитодин\r\nкравиттри\r\n")},
    {"MarkerFarBack",
     cp866("кравитов\r\n") + "\x1A" + std::string(300, 'x') + "\x1A" + cp866("кравитодин\r\n")},
    {"MarkerFarBackOnly", cp866("кравитов\r\n") + "\x1A" + std::string(300, 'x') + "\r\n"},
    {"NoLastLineEnd", cp866("кравитов\r\nкрав")},
    {"BareCrAtTheEnd", cp866("кравитов\r")},
    {"LfOnly", cp866("кравитов\nкравитодин\n")},
};

class SameAsOneByOne : public CityImport, public ::testing::WithParamInterface<Start> {};

TEST_P(SameAsOneByOne, GivesTheSameBytesAndCounts) {
  // Listed, new, new twice, a city a hidden or cut line holds, another file.
  const std::string text =
      "кратово\nкравитодин\nкравитдва\nкравитодин\nкравиттри\nновокравит\nкравов\n"
      "кравитов\nнарва\nкравитдва\nкратово\n";
  write_file(utf8(kK), GetParam().k);
  const auto r = run(text);
  const std::string k = file_bytes(utf8(kK)), n = file_bytes(utf8(kN));
  write_file(utf8(kK), GetParam().k);
  write_file(utf8(kN), cp866("нарва\r\n"));
  const auto want = one_by_one(files_, text);
  EXPECT_EQ(r.fault, game::ImportFault::none);
  EXPECT_EQ(r.added, want.added);
  EXPECT_EQ(r.listed, want.listed);
  EXPECT_EQ(k, file_bytes(utf8(kK)));
  EXPECT_EQ(n, file_bytes(utf8(kN)));
}

INSTANTIATE_TEST_SUITE_P(Files, SameAsOneByOne, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

struct Malformed {
  const char* name;
  std::string text;
  game::ImportFault fault;
  int line;
};
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

using F = game::ImportFault;
const Malformed kMalformed[] = {
    {"TooLarge",
     [] {
       std::string s;
       while (s.size() <= game::kLargestCityImport) s += "кравитодин\n";
       return s;
     }(),
     F::too_large, 0},
    {"NotUtf8", "кравитодин\n\xCA\xF0\xE0\xE2\xE8\xF2\n", F::not_utf8, 2},
    {"CutUtf8", "кравитодин\nк\xD1", F::not_utf8, 2},
    {"Tab", "кравитодин\nкра\tвит\n", F::control_character, 2},
    {"Binary", std::string("кравитодин\n\x01\x02\x00\x03", 25), F::control_character, 2},
    {"EndOfFileByte", "кравит\x1A\n", F::control_character, 1},
    {"NotInTheCodePage", "кравитодин\nкёльнüber\n", F::not_cp866, 2},
    {"LongerThanTheField", "кравитодин\nк" + std::string(255, '-') + "\n", F::too_long, 2},
    {"LeadingBlank", "кравитодин\n кравит\n", F::not_one_city, 2},
    {"Comma", "кравитодин\nкравит, юг\n", F::not_one_city, 2},
    {"Quote", "\"кравит\"\n", F::not_one_city, 1},
    {"NoInitialLetter", "кравитодин\nёлкино\n", F::no_initial_letter, 2},
    {"CapitalLetter", "Кравитодин\n", F::no_initial_letter, 1},
    {"Latin", "kravit\n", F::no_initial_letter, 1},
    // What the adding screen takes, but a list would hold by mistake.
    {"LatinA", "кравитодин\nкaзань\n", F::latin_letter, 2},
    {"LatinO", "мoсквa\n", F::latin_letter, 1},
    {"TrailingBlank", "кравитодин\r\nказань \r\n", F::blank_at_end, 2},
    {"NoBreakSpace", "кравит\u00A0два\n", F::no_break_space, 1},
    {"CapitalsInside", "кравитодин\rкАЗАНЬ\r", F::capital_letter, 2},
    {"CapitalYo", "кравитЁ\n", F::capital_letter, 1},
};

class MalformedImport : public CityImport, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedImport, IsRefusedWithNothingAdded) {
  const Malformed& c = GetParam();
  const std::string k = file_bytes(utf8(kK)), n = file_bytes(utf8(kN));
  const auto r = run(c.text);
  EXPECT_EQ(r.fault, c.fault);
  EXPECT_EQ(r.line, c.line);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(file_bytes(utf8(kK)), k);
  EXPECT_EQ(file_bytes(utf8(kN)), n);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedImport, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes to one file fail as on a full disk.
class FullFor : public console::FileSystem {
 public:
  explicit FullFor(std::string name) : name_(std::move(name)) {}
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = FileSystem::open(path, flags, mode);
    if (fd >= 0 && std::string_view(path).ends_with(name_)) full_ = fd;
    return fd;
  }
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) override {
    if (fd == full_) {
      errno = ENOSPC;
      return -1;
    }
    return FileSystem::pwrite(fd, bytes, size, at);
  }
  int close(int fd) override {
    if (fd == full_) full_ = -1;
    return FileSystem::close(fd);
  }

 private:
  std::string name_;
  int full_ = -1;
};

TEST_F(CityImport, AFailedWriteTakesBackTheFilesWrittenBefore) {
  const std::string k = file_bytes(utf8(kK)), n = file_bytes(utf8(kN));
  FullFor full(utf8(kN));
  console::FileSystem* before = console::use_file_system(&full);
  // кp.dat is written first, then нp.dat fails.
  const int error = error_of([&] { run("кравитодин\nновокравитск\n"); });
  console::use_file_system(before);
  EXPECT_EQ(error, console::kDiskFull);
  EXPECT_EQ(file_bytes(utf8(kK)), k);
  EXPECT_EQ(file_bytes(utf8(kN)), n);
}

TEST_F(CityImport, AMissingLetterFileIsTheGameError) {
  std::filesystem::remove(utf8(kN));
  EXPECT_EQ(error_of([&] { run("новокравитск\n"); }), console::kFileNotFound);
}

}  // namespace
}  // namespace kravit_test
