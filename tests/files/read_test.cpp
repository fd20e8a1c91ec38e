// How an input file splits into items and lines, and where it ends: each
// case is a file and the reads made on it, in order; the same whatever
// size of pieces the file comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/files.h"
#include "faulty_file_system.h"
#include "file_fixture.h"

namespace kravit_test {
namespace {

using console::TextFiles;

// One read or check in a case's sequence. Only item and line use value; the other kinds leave it
// empty. The steps of a case share one channel, so each starts where the one before it stopped.
struct Step {
  enum Kind { item, line, end, not_end, item_fails, line_fails } kind;
  std::string value;
};
Step item(std::string s) { return {Step::item, std::move(s)}; }
Step line(std::string s) { return {Step::line, std::move(s)}; }
// The checks and failures need no value, so one constant of each serves all the cases. They must
// stay defined above the table, which copies them while it is being initialised.
const Step end{Step::end, {}};
const Step not_end{Step::not_end, {}};
const Step item_fails{Step::item_fails, {}};
const Step line_fails{Step::line_fails, {}};

// The bytes are a std::string rather than a C string so that a case can hold NUL bytes. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};
// GoogleTest finds this by argument lookup and prints the short name for the parameter instead of
// its raw contents.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Takes the length explicitly, because a string built from a plain literal stops at the first NUL:
// "a\0b\r\n" would shrink to "a", while a length of 5 keeps all five bytes.
std::string bytes(const char* s, std::size_t n) { return {s, n}; }

const std::string kLongItem(1000, 'x');
const std::string kLongLine = std::string(300, 'y') + ", \"z\"";

// Where the first piece of a file ends, and what fills a line up to there.
constexpr std::size_t kPiece = TextFiles::kPieceSize;
std::string filler(std::size_t n) { return std::string(n, 'f'); }

// More than the longest read keeps, and what a read gives of it.
constexpr std::size_t kLongest = TextFiles::kLongestRead;
const std::string kTooLong = std::string(kLongest - 2, 'L') + "\tL\nLLL";
const std::string kTooLongCut = kTooLong.substr(0, kLongest);

// Numbered lines over several pieces.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}
std::vector<Step> numbered_reads(int count) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back(line("line " + std::to_string(i)));
  steps.push_back(end);
  return steps;
}

const ReadCase kCases[] = {
    // Quoted items.
    {"QuotedItemKeepsCommaAndLineEnd", "\"a,b\r\nc\",d\r\n", {item("a,b\r\nc"), item("d"), end}},
    {"AfterClosingQuoteBlanksTabsLineFeedsThenComma",
     "\"ab\" \t\n ,next\r\n",
     {item("ab"), item("next"), end}},
    {"AfterClosingQuoteBlanksThenLineEnd", "\"ab\" \t \r\nnext", {item("ab"), item("next"), end}},
    {"AfterClosingQuoteOtherByteIsLeft",
     "\"ab\"cd,e\r\n",
     {item("ab"), item("cd"), item("e"), end}},
    {"AfterClosingQuoteLineFeedsBeforeNextItem", "\"a\"\n\nb\r\n", {item("a"), item("b"), end}},
    {"QuoteNeverClosedRunsToTheEnd", "\"abc,def\r\nghi", {item("abc,def\r\nghi"), end}},
    {"EndOfFileMarkerInsideQuotesIsPartOfTheItem",
     "\"a\x1A"
     "b\"\r\nc\r\n",
     {item("a\x1A"
           "b"),
      item("c"), end}},
    {"EmptyQuotedItem", "\"\",x\r\n", {item(""), item("x"), end}},
    {"QuoteAfterLeadingBlanks", "  \"a,b\"\r\n", {item("a,b"), end}},
    {"QuoteInsideAnUnquotedItemIsAByte", "ab\"c,d\r\n", {item("ab\"c"), item("d"), end}},

    // Unquoted items.
    {"BlanksBeforeCommaAndLineEndStay",
     "Нижний Новгород  ,Тверь \r\n",
     {item("Нижний Новгород  "), item("Тверь "), end}},
    {"TabsAndBareLineFeedsDroppedFromItems", "a\tb\nc,d\r\n", {item("abc"), item("d"), end}},
    {"TabsAndBareLineFeedsKeptInLines", "a\tb\nc,d\r\n", {line("a\tb\nc,d"), end}},
    {"LeadingBlanksSkippedByItemOnly",
     "   lead\r\n   lead\r\n",
     {item("lead"), line("   lead"), end}},
    {"LeadingTabIsNotSkippedButDropped", "\t x\r\n", {item(" x"), end}},
    {"LineKeepsCommasAndQuotes", "\"a\",b c\r\n", {line("\"a\",b c"), end}},
    {"CarriageReturnWithoutLineFeedEndsItemAndLine",
     "a\rb\r\nc\rd",
     {item("a"), item("b"), line("c"), line("d"), end}},

    // Where the file ends.
    {"EmptyFile", "", {end, item_fails, line_fails, end}},
    {"LastItemWithoutLineEnd", "one\r\ntwo", {item("one"), item("two"), end}},
    {"LastLineWithoutLineEnd", "one\r\ntwo", {line("one"), line("two"), end}},
    {"ExtraEmptyLineGivesOneEmptyItem",
     "one\r\n\r\n",
     {item("one"), not_end, item(""), end, item_fails}},
    {"ExtraEmptyLineGivesOneEmptyLine",
     "one\r\n\r\n",
     {line("one"), not_end, line(""), end, line_fails}},
    {"MarkerInTheMiddleHidesTheRest",
     "one\r\n\x1Atwo\r\n",
     {item("one"), end, item_fails, line_fails, end}},
    {"MarkerAtTheEnd", "one\r\n\x1A", {line("one"), end}},
    {"MarkerEndsAnItemAndStays",
     "ab\x1A"
     "cd",
     {item("ab"), end, item_fails}},
    {"MarkerEndsALineAndStays",
     "ab\x1A"
     "cd",
     {line("ab"), end, line_fails}},
    {"TrailingBlanksAreNotTheEndButNoItem", "one\r\n   ", {item("one"), not_end, item_fails}},
    {"NulBytesAreOrdinary", bytes("a\0b\r\n", 5), {item(bytes("a\0b", 3)), end}},

    // Length.
    {"ItemLongerThan255Bytes", kLongItem + "\r\nnext\r\n", {item(kLongItem), item("next"), end}},
    {"LineLongerThan255Bytes", kLongLine + "\r\nnext", {line(kLongLine), line("next"), end}},
    // Past the longest read the rest is dropped, and the next read starts
    // after it all the same.
    {"LineLongerThanTheLongestRead", kTooLong + "\r\nnext", {line(kTooLongCut), line("next"), end}},
    {"ItemLongerThanTheLongestRead",
     kTooLong + ",next\r\n",
     {item(std::string(kLongest, 'L')), item("next"), end}},
    {"QuotedItemLongerThanTheLongestRead",
     "\"" + kTooLong + "\" ,next",
     {item(kTooLongCut), item("next"), end}},

    // Where one piece of the file ends and the next begins.
    {"LineEndSplitBetweenPieces",
     filler(kPiece - 1) + "\r\nnext\r\n",
     {line(filler(kPiece - 1)), line("next"), end}},
    {"ItemLineEndSplitBetweenPieces",
     filler(kPiece - 1) + "\r\nnext\r\n",
     {item(filler(kPiece - 1)), item("next"), end}},
    {"LineEndsWithThePiece",
     filler(kPiece - 2) + "\r\nnext\r\n",
     {line(filler(kPiece - 2)), line("next"), end}},
    {"QuoteOpenInOnePieceClosedInAnother",
     "a\r\n\"" + filler(kPiece) + ",\r\n\x1A\"\r\nlast",
     {item("a"), item(filler(kPiece) + ",\r\n\x1A"), item("last"), end}},
    {"QuoteClosedAtTheEndOfAPiece",
     "\"" + filler(kPiece - 2) + "\"\n,next",
     {item(filler(kPiece - 2)), item("next"), end}},
    {"MarkerStartsAPiece",
     filler(kPiece - 2) + "\r\n\x1Ahidden\r\n",
     {line(filler(kPiece - 2)), end, line_fails, item_fails, end}},
    {"MarkerEndsAPiece",
     filler(kPiece - 1) + "\x1Ahidden",
     {item(filler(kPiece - 1)), end, item_fails}},
    {"BlanksBeforeAnItemOverPieces",
     filler(kPiece - 3) + "\r\n" + std::string(10, ' ') + "x",
     {item(filler(kPiece - 3)), item("x"), end}},
    {"FileOfManyPieces", numbered_lines(50000), numbered_reads(50000)},
};

void run_steps(TextFiles& files, const ReadCase& c) {
  files.open("case.dat", console::FileMode::input, 1);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const Step& s = c.steps[i];
    switch (s.kind) {
      case Step::item:
        EXPECT_EQ(files.read_item(1), s.value);
        break;
      case Step::line:
        EXPECT_EQ(files.read_whole_line(1), s.value);
        break;
      case Step::end:
        EXPECT_TRUE(files.at_end(1));
        break;
      case Step::not_end:
        EXPECT_FALSE(files.at_end(1));
        break;
      case Step::item_fails:
        EXPECT_EQ(error_of([&] { files.read_item(1); }), console::kInputPastEnd);
        break;
      case Step::line_fails:
        EXPECT_EQ(error_of([&] { files.read_whole_line(1); }), console::kInputPastEnd);
        break;
    }
  }
  files.close_all();
}

// Reads that give at most `most` bytes, so that a piece ends after every
// `most` bytes of the file.
class ShortReads : public console::FileSystem {
 public:
  explicit ShortReads(std::size_t most) : most_(most) {}
  ssize_t read(int fd, void* to, size_t size) override {
    return FileSystem::read(fd, to, std::min(size, most_));
  }

 private:
  std::size_t most_;
};

// Members are destroyed in reverse order, so files_ goes first, while dir_ still exists. Keep them
// declared in this order.
class ReadTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  WorkingDirectory dir_;
  TextFiles files_;
};

TEST_P(ReadTest, ReadsAsTheRulesSay) {
  write_file("case.dat", GetParam().bytes);
  run_steps(files_, GetParam());
}

// Every byte at the end of a piece: a line end, a quote, a marker split
// anywhere. The largest files, which would take long a byte at a time,
// come in pieces of odd sizes.
TEST_P(ReadTest, SameInPiecesOfAnySize) {
  write_file("case.dat", GetParam().bytes);
  const bool large = GetParam().bytes.size() > 4 * kPiece;
  for (const std::size_t most :
       large ? std::vector<std::size_t>{4093, kPiece - 1} : std::vector<std::size_t>{1, 2, 3}) {
    SCOPED_TRACE("pieces of " + std::to_string(most));
    ShortReads short_reads(most);
    UsingFileSystem using_it(short_reads);
    run_steps(files_, GetParam());
  }
}

// Names each test after its case, so a failure can be found in the table without counting indexes.
INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two channels on one file read it each from its own position.
TEST(ReadChannels, EachChannelKeepsItsOwnPosition) {
  WorkingDirectory dir;
  write_file("two.dat", "a,b\r\n");
  TextFiles files;
  files.open("two.dat", console::FileMode::input, 1);
  // The second open must neither disturb nor share the first channel's position. Channel 1 takes
  // a, channel 2 then reads the whole line from the start, and channel 1 still has b to come.
  files.open("two.dat", console::FileMode::input, 2);
  EXPECT_EQ(files.read_item(1), "a");
  EXPECT_EQ(files.read_whole_line(2), "a,b");
  EXPECT_EQ(files.read_item(1), "b");
  EXPECT_TRUE(files.at_end(1));
  EXPECT_TRUE(files.at_end(2));
}

}  // namespace
}  // namespace kravit_test
