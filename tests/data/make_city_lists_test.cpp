// The data tool on small handmade inputs: what goes into the files, and the
// program's answer to bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "city_lists.h"
#include "fixtures.h"
#include "support/cp866_text.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kravit_data_test;
using city_lists::make_city_files;
using city_lists::Message;
using city_lists::parse_master_list;
using kravit_test::file_bytes;
using kravit_test::write_file;

// Only entries whose id is a plain number count as places. Of those, 5, 6 and 9 fall to the name
// rules, for a doubled blank, brackets and a first letter ы. That leaves Орёл, once for its two
// entries, Орск, Аахен and Ааа.
const std::vector<Message> kCatalogue = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"AD", "Андорра"},           // a country
    {"AM.01", "Арагацотнская"},  // a region
    {"2", "Орёл"},
    {"3", "Орёл"},  // another place of the same name
    {"4", "ОРСК"},
    {"5", "Нью  Йорк"},
    {"6", "Оаху (остров)"},
    {"7", "Аахен"},
    {"8", "Ааа"},
    {"9", "Ыбыр"},
    {"10x", "Азов"},  // not a plain number
};

// Splits before converting, one line at a time. Each line, the last one included, has to end in CR
// LF, because the loop steps two bytes past the end it finds.
std::vector<std::string> utf8_lines(const std::string& cp866) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < cp866.size();) {
    const std::size_t end = cp866.find("\r\n", at);
    lines.push_back(kravit_test::utf8(cp866.substr(at, end - at)));
    at = end + 2;
  }
  return lines;
}

// The reference points into made, so the caller has to keep that object alive. An absent name
// throws, which fails the test with the name in the message.
const city_lists::CityFile& file_named(const city_lists::CityFiles& made, const std::string& name) {
  const auto it = std::find_if(made.files.begin(), made.files.end(),
                               [&](const auto& f) { return f.host_name == name; });
  if (it == made.files.end()) throw std::runtime_error("no file " + name);
  return *it;
}

TEST(MakeCityFiles, PlacesAndMasterCitiesFillTheLetterFiles) {
  std::vector<std::string> master = synthetic_master_list();
  // Lines count from 1, hence the - 1. This replaces the made-up city "оао", so six made-up names
  // remain in the block of о.
  master[191 - 1] = "орёл";  // first city of block о, also a gazetteer place
  const auto made = make_city_files(kCatalogue, parse_master_list(joined_lines(master)));

  // kravit.dat and letter.dat, plus 29 letter files, as many as letter.dat has lines.
  ASSERT_EQ(made.files.size(), 31u);
  // kravit.dat keeps the order of the master list and is not sorted: "орёл" is still the first
  // city of its block.
  EXPECT_EQ(utf8_lines(file_named(made, "kravit.dat").bytes), master);
  EXPECT_EQ(utf8_lines(file_named(made, "letter.dat").bytes).size(), 29u);

  // Sorted by code page 866 bytes: ё (F1) comes after every other letter.
  EXPECT_EQ(
      utf8_lines(file_named(made, "оp.dat").bytes),
      (std::vector<std::string>{"оап", "оар", "оас", "оат", "оау", "оаф", "орел", "орск", "орёл"}));
  const auto a_file = utf8_lines(file_named(made, "аp.dat").bytes);
  // This place from the catalogue sorts before "аао", the first made-up city of the block.
  EXPECT_EQ(a_file.front(), "ааа");
  EXPECT_EQ(std::count(a_file.begin(), a_file.end(), "аахен"), 1);
  EXPECT_EQ(made.player_cities[0], 31 + 2);  // block а and two places
  // Index 14 is о, counted from а = 0 without ё. The nine are six made-up cities, "орел", "орск"
  // and "орёл"; the last comes from the master list and from two places but counts once.
  EXPECT_EQ(made.player_cities[14], 9);
  for (const auto& file : made.files) {
    const auto lines = utf8_lines(file.bytes);
    for (const char* refused : {"андорра", "арагацотнская", "азов", "нью  йорк", "ыбыр"})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), refused), 0) << file.host_name;
  }
}

TEST(MakeCityFiles, SameInputsGiveSameBytes) {
  const auto master = parse_master_list(joined_lines(synthetic_master_list()));
  // Reversed, so the output must not depend on the order of the catalogue. The files are compared
  // by index, so their order has to agree too.
  std::vector<Message> shuffled(kCatalogue.rbegin(), kCatalogue.rend());
  const auto a = make_city_files(kCatalogue, master);
  const auto b = make_city_files(shuffled, master);
  for (std::size_t i = 0; i < a.files.size(); ++i) EXPECT_EQ(a.files[i].bytes, b.files[i].bytes);
}

// Runs of the program itself in a scratch directory of its own.
class MakeCityListsRun : public ::testing::Test {
 protected:
  MakeCityListsRun()
      : dir_(fs::temp_directory_path() /
             ("kravit_data_test_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // The process id and the test name keep runs at the same time apart; this clears what an
    // earlier process with the same id may have left. The program's output directory is made here,
    // before it runs.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    std::vector<std::pair<std::string, std::string>> messages;
    for (const Message& m : kCatalogue) messages.emplace_back(m.id, m.text);
    write_file(dir_ / "geonames.mo", make_mo(messages));
    write_file(dir_ / "master.txt", joined_lines(synthetic_master_list()));
  }
  ~MakeCityListsRun() override { fs::remove_all(dir_); }

  // The exit status; what it printed on standard error goes to stderr_.
  int run(const fs::path& mo, const fs::path& master) {
    // The quotes keep a path with blanks in one piece for the shell. KRAVIT_MAKE_CITY_LISTS has to
    // come from the build as a string, the path of the program.
    const std::string command = std::string("'") + KRAVIT_MAKE_CITY_LISTS + "' '" + mo.string() +
                                "' '" + master.string() + "' '" + (dir_ / "out").string() + "' >'" +
                                (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() +
                                "'";
    const int status = std::system(command.c_str());
    stderr_ = file_bytes(dir_ / "stderr");
    // std::system returns a wait status, in which exit code 1 appears as 256 on Linux, so it has
    // to be unpacked. -1 stands for a run that did not exit normally and matches no code the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The captured stdout and stderr lie beside this directory, not in it, so they do not count as
  // output.
  bool out_is_empty() const { return fs::is_empty(dir_ / "out"); }

  fs::path dir_;
  std::string stderr_;
};

TEST_F(MakeCityListsRun, WritesTheThirtyOneFiles) {
  ASSERT_EQ(run(dir_ / "geonames.mo", dir_ / "master.txt"), 0) << stderr_;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".dat") << entry.path();
  }
  EXPECT_EQ(files, 31);
  // A0h and A1h are а and б in code page 866; each line is one letter and CR LF, so two lines make
  // six bytes.
  EXPECT_EQ(file_bytes(dir_ / "out" / "letter.dat").substr(0, 6), "\xA0\r\n\xA1\r\n");
  // The file name is UTF-8, although the contents are code page 866 bytes.
  EXPECT_TRUE(fs::exists(dir_ / "out" / "яp.dat"));
}

TEST_F(MakeCityListsRun, BadInputFailsWithAReasonAndWritesNothing) {
  auto short_master = synthetic_master_list();
  short_master.pop_back();
  write_file(dir_ / "short.txt", joined_lines(short_master));
  write_file(dir_ / "not.mo", "this is not a catalogue, just some text");

  // Each case spoils one input and leaves the other good, so the reason can come only from the
  // spoiled one. The last field is a part of the expected error text.
  const std::vector<std::tuple<const char*, fs::path, fs::path, const char*>> cases = {
      {"missing catalogue", dir_ / "missing.mo", dir_ / "master.txt", "missing.mo"},
      {"not a catalogue", dir_ / "not.mo", dir_ / "master.txt", "not.mo: not a message catalogue"},
      {"missing master list", dir_ / "geonames.mo", dir_ / "missing.txt", "missing.txt"},
      {"short master list", dir_ / "geonames.mo", dir_ / "short.txt", "295 cities"},
  };
  for (const auto& [what, mo, master, reason] : cases) {
    SCOPED_TRACE(what);
    // Exactly 1, so a crash, reported as -1, does not pass for a refusal.
    EXPECT_EQ(run(mo, master), 1);
    EXPECT_NE(stderr_.find(reason), std::string::npos) << stderr_;
    EXPECT_TRUE(out_is_empty());
  }
}

}  // namespace
