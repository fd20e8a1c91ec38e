// Where an installed game finds its shipped city files, where the player's
// directory is, and the first start's copy of the files into it: a link
// planted where the copy makes its temporary file is never written through,
// and the files come out right.
#include "game/player_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/faulty_file_system.h"
#include "files/file_fixture.h"

namespace kravit_test {
namespace {

namespace fs = std::filesystem;

const std::string kVictim = "not to be written\r\n";

class PlayerDirectoryTest : public ::testing::Test {
 protected:
  PlayerDirectoryTest() {
    fs::create_directory(shipped_);
    write_file(shipped_ / "letter.dat", "letter\r\n");
    write_file(shipped_ / "kravit.dat", "kravit\r\n");
    fs::create_directory(player_);
    write_file(victim_, kVictim);
  }

  // The player's directory holds the shipped files, whole, as files.
  void expect_copied() {
    for (const char* name : {"letter.dat", "kravit.dat"}) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(fs::is_symlink(player_ / name));
      EXPECT_EQ(file_bytes(player_ / name), file_bytes(shipped_ / name));
    }
    EXPECT_EQ(file_bytes(victim_), kVictim);
  }

  WorkingDirectory dir_;
  fs::path shipped_ = dir_.parent() / "shipped";
  fs::path player_ = dir_.parent() / "player";
  fs::path victim_ = dir_.parent() / "victim";
};

TEST_F(PlayerDirectoryTest, LinkAtTheOldTemporaryNameIsNotWrittenThrough) {
  fs::create_symlink(victim_, player_ / "letter.dat.partial");
  game::enter_player_directory(shipped_, player_);
  expect_copied();
  EXPECT_TRUE(fs::is_symlink(player_ / "letter.dat.partial"));
}

// Plants a link to the victim at each name the copy is about to create, as
// if someone had guessed it.
class PlantingFileSystem : public console::FileSystem {
 public:
  explicit PlantingFileSystem(fs::path victim) : victim_(std::move(victim)) {}
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_CREAT) && planted.size() < 3) {
      fs::create_symlink(victim_, path);
      planted.push_back(fs::path(path).filename());
    }
    return FileSystem::open(path, flags, mode);
  }
  std::vector<std::string> planted;

 private:
  fs::path victim_;
};

TEST_F(PlayerDirectoryTest, LinkAtTheChosenTemporaryNameIsNotWrittenThrough) {
  PlantingFileSystem planting(victim_);
  {
    UsingFileSystem using_it(planting);
    game::enter_player_directory(shipped_, player_);
  }
  ASSERT_FALSE(planting.planted.empty()) << "the copy made no file through the file system";
  expect_copied();
  std::vector<std::string> expected = planting.planted;
  expected.push_back("kravit.dat");
  expected.push_back("letter.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(player_), expected);
}

// The programs in <prefix>/lib/games/kravit find the city files in
// <prefix>/share/games/kravit; a build tree's bin/ finds none even where that
// directory lies three levels up, so a game run from its build tree plays in
// the current directory.
TEST(ShippedCityFiles, AreFoundOnlyFromAnInstalledGamesPlace) {
  struct Case {
    const char* programs;  // under the prefix
    bool data_there;       // <prefix>/share/games/kravit made
    bool found;
  };
  for (const Case c : {Case{"lib/games/kravit", true, true}, Case{"lib/games/kravit", false, false},
                       Case{"src/kravit/bin", true, false}, Case{"lib/kravit", true, false}}) {
    SCOPED_TRACE(c.programs);
    TemporaryDirectory prefix_dir(fs::temp_directory_path() / "kravit-prefix-XXXXXX");
    const fs::path prefix = fs::canonical(prefix_dir.path());
    fs::create_directories(prefix / c.programs);
    if (c.data_there) fs::create_directories(prefix / "share" / "games" / "kravit");
    const auto shipped = game::shipped_city_files(prefix / c.programs);
    if (c.found) {
      ASSERT_TRUE(shipped);
      EXPECT_EQ(*shipped, prefix / "share" / "games" / "kravit");
    } else {
      EXPECT_FALSE(shipped) << *shipped;
    }
  }
}

// XDG_DATA_HOME when it is an absolute path, else HOME's .local/share, else
// the password database's home (never the current directory).
TEST(PlayerDirectory, ComesFromXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::optional<std::string> expected;  // nothing: the password database's home
  };
  for (const Case& c : {
           Case{"/data", "/home/ivan", "/data/kravit"},
           Case{"/data", std::nullopt, "/data/kravit"},
           Case{"data", "/home/ivan", "/home/ivan/.local/share/kravit"},
           Case{"", "/home/ivan", "/home/ivan/.local/share/kravit"},
           Case{std::nullopt, "/home/ivan", "/home/ivan/.local/share/kravit"},
           Case{std::nullopt, "ivan", "ivan/.local/share/kravit"},
           Case{std::nullopt, "", std::nullopt},
           Case{std::nullopt, std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.xdg_data_home.value_or("(unset)") + " " + c.home.value_or("(unset)"));
    const fs::path found = game::player_directory(c.xdg_data_home, c.home);
    if (c.expected) {
      EXPECT_EQ(found, fs::path(*c.expected));
    } else {
      const passwd* user = getpwuid(getuid());
      ASSERT_TRUE(user && user->pw_dir);
      EXPECT_EQ(found, fs::path(user->pw_dir) / ".local" / "share" / "kravit");
    }
  }
}

}  // namespace
}  // namespace kravit_test
