// Error texts made fit for a message box: whatever bytes a launched program
// sends, the box is given well-formed UTF-8 of a bounded length.
#include "console/host/remote/error_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace console::host::remote {
namespace {

const std::string kBad = "\xEF\xBF\xBD";   // U+FFFD
const std::string kDots = "\xE2\x80\xA6";  // U+2026
const std::string kYa = "\xD1\x8F";        // я, two bytes

struct Case {
  std::string name;
  std::string text;
  std::string shown;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ErrorTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorTextTest, IsShownAsWellFormedBoundedUtf8) {
  EXPECT_EQ(shown_safely(GetParam().text), GetParam().shown);
}

std::string times(std::size_t n, const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorTextTest,
    ::testing::Values(
        Case{"Latin", "Error 53 at pgm-ctr: 12", "Error 53 at pgm-ctr: 12"},
        Case{"Russian", "\xD0\x9A\xD0\xA0\xD0\x90\xD0\x92\xD0\x98\xD0\xA2 " + kYa,
             "\xD0\x9A\xD0\xA0\xD0\x90\xD0\x92\xD0\x98\xD0\xA2 " + kYa},
        Case{"FourByteCharacter", "\xF0\x9F\x90\xB1", "\xF0\x9F\x90\xB1"},
        Case{"Cp866Bytes", "\x8A\xAE\xE2", kBad + kBad + kBad},  // Кот
        Case{"LoneContinuationByte", "a\x80z", "a" + kBad + "z"},
        // A sequence cut short is one piece, replaced once.
        Case{"CutShortAtTheEnd", "ab\xE2\x80", "ab" + kBad},
        Case{"CutShortBeforeAnAsciiByte", "\xF0\x9F\x90z", kBad + "z"},
        Case{"Overlong", "\xC0\xAF", kBad + kBad},
        Case{"OverlongThreeBytes", "\xE0\x80\xAF", kBad + kBad + kBad},
        Case{"Surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        Case{"BeyondU10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        Case{"LeadByteFF", "\xFF", kBad},
        // A C string would end there, and with it the rest of the text.
        Case{"Nul", std::string("a\0b", 3), "a" + kBad + "b"},
        Case{"JustTheLongest", std::string(kLongestShownError, 'x'),
             std::string(kLongestShownError, 'x')},
        Case{"OneByteTooLong", std::string(kLongestShownError + 1, 'x'),
             std::string(kLongestShownError - 3, 'x') + kDots},
        // 2048 bytes hold 1022 whole я and the ellipsis, never half an я.
        Case{"CutAtACharacter", times(2000, kYa), times(1022, kYa) + kDots},
        Case{"CutToExactlyTheLongest", "x" + times(2000, kYa), "x" + times(1022, kYa) + kDots},
        // 300 KB of bytes no UTF-8 text holds: 681 replacements and the ellipsis.
        Case{"HugeAndIllFormed", std::string(300'000, '\xFE'), times(681, kBad) + kDots}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace console::host::remote
