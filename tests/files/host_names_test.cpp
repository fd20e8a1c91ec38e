// Code page 866 file names on a UTF-8 host: the same host file for reading
// and writing, found whatever the case of its Latin letters, and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/files.h"
#include "file_fixture.h"

namespace kravit_test {
namespace {

using console::TextFiles;
using console::FileMode::append;
using console::FileMode::input;
namespace fs = std::filesystem;

class HostNames : public FilesTest {};

TEST_F(HostNames, CyrillicNameIsTheUtf8HostFile) {
  files_.open("\xA0p.dat", append, 1);  // "аp.dat"
  files_.write_line(1, "\xA0\xA1");
  files_.close(1);
  EXPECT_EQ(file_bytes("аp.dat"), "\xA0\xA1\r\n");

  write_file("яp.dat", "\xEF\xE0\r\n");
  files_.open("\xEFp.dat", input, 1);  // "яp.dat"
  EXPECT_EQ(files_.read_whole_line(1), "\xEF\xE0");
  files_.close(1);

  EXPECT_EQ(entries("."), (std::vector<std::string>{"аp.dat", "яp.dat"}));
}

TEST_F(HostNames, LatinLettersMatchInEitherCase) {
  write_file("kravit.dat", "город\r\n");
  files_.open("KRAVIT.DAT", input, 1);
  EXPECT_EQ(files_.read_item(1), "город");
  files_.close(1);

  write_file("Letter.Dat", "а\r\n");
  files_.open("LETTER.dat", append, 1);  // the file there, not a new one
  files_.write_line(1, "б");
  files_.close(1);
  EXPECT_EQ(file_bytes("Letter.Dat"), "а\r\nб\r\n");
  EXPECT_EQ(entries("."), (std::vector<std::string>{"Letter.Dat", "kravit.dat"}));

  write_file("\xD0\xB0p.dat", "");  // "аp.dat", found as "аP.DAT"
  files_.open("\xA0P.DAT", input, 1);
  EXPECT_TRUE(files_.at_end(1));
}

TEST_F(HostNames, ExactNameWinsOverOtherCase) {
  write_file("case.dat", "lower\r\n");
  write_file("CASE.DAT", "upper\r\n");
  files_.open("CASE.DAT", input, 1);
  EXPECT_EQ(files_.read_item(1), "upper");
  files_.open("case.dat", input, 2);
  EXPECT_EQ(files_.read_item(2), "lower");
}

TEST_F(HostNames, CyrillicCaseIsNotFolded) {
  write_file("аp.dat", "x\r\n");
  EXPECT_EQ(error_of([&] { files_.open("\x80p.dat", input, 1); }),
            console::kFileNotFound);  // "Аp.dat"
  files_.open("\x80p.dat", append, 1);
  files_.write_line(1, "y");
  files_.close(1);
  EXPECT_EQ(file_bytes("аp.dat"), "x\r\n");
  EXPECT_EQ(file_bytes("Аp.dat"), "y\r\n");
}

}  // namespace
}  // namespace kravit_test
