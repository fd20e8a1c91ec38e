/*
 * Checks the conversion between code page 866 and UTF-8 in both directions, and the _866 literal.
 * The byte table is compared with iconv, a source independent of it; the other tests use fixed
 * strings, some of which must be refused.
 */
#include "console/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {
using namespace console::literals;

// Every byte of the code page decodes to the character glibc's converter
// gives for it.
TEST(Cp866, TableAgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP866");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Starts at 80h because below that code page 866 agrees with ASCII.
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* inp = &in;
    // iconv moves these pointers and lowers the counts, so they are set anew for each byte;
    // afterwards out up to outp is the converted character.
    char* outp = out;
    std::size_t inleft = 1, outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(console::cp866_to_utf8(std::string(1, in)), std::string(out, outp)) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp866, RoundTripsAndRefusesWhatItCannotHold) {
  const std::string utf8 = "Программа KRAVIT приветствует вас. ё Ё №";
  const auto bytes = console::utf8_to_cp866(utf8);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(console::cp866_to_utf8(*bytes), utf8);
  EXPECT_FALSE(console::utf8_to_cp866("ü"));         // not in the code page
  EXPECT_FALSE(console::utf8_to_cp866("\xD0"));      // cut-off sequence
  EXPECT_FALSE(console::utf8_to_cp866("\xFF\x41"));  // not UTF-8
}

TEST(Cp866, LiteralIsTheCodePageBytes) {
  // constexpr makes the build fail unless the literal is converted at compile time.
  constexpr std::string_view menu = "Выход"_866;
  EXPECT_EQ(menu, std::string_view("\x82\xEB\xE5\xAE\xA4"));
  EXPECT_EQ("ё"_866, std::string_view("\xF1"));
  EXPECT_EQ(""_866.size(), 0u);
}

}  // namespace
