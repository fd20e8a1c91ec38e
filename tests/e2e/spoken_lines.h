// The speech log of a headless run read back, and lines expected of it:
// "seconds<TAB>polite|urgent<TAB>text", one line each.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace kravit_test {

struct SpokenLine {
  double seconds = 0;
  std::string urgency;  // "polite" or "urgent"
  std::string text;     // UTF-8
};

// Every line of the log; a line not of the three fields fails the test.
inline std::vector<SpokenLine> spoken_lines(const std::filesystem::path& log) {
  std::vector<SpokenLine> lines;
  std::istringstream in(file_bytes(log));
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find('\t');
    const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) {
      ADD_FAILURE() << "not a line of the speech log: \"" << line << '"';
      continue;
    }
    char* end = nullptr;
    const double seconds = std::strtod(line.c_str(), &end);
    EXPECT_EQ(end, line.c_str() + first) << "no time in \"" << line << '"';
    lines.push_back({seconds, line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return lines;
}

inline std::string as_log(const std::vector<SpokenLine>& lines) {
  std::string text;
  for (const SpokenLine& l : lines)
    text += std::to_string(l.seconds) + "\t" + l.urgency + "\t" + l.text + "\n";
  return text;
}

// A line as a test expects it; '#' in its text stands for any one digit.
struct Expected {
  std::string urgency;
  std::string text;
};
inline Expected polite(std::string text) { return {"polite", std::move(text)}; }
inline Expected urgent(std::string text) { return {"urgent", std::move(text)}; }

inline bool matches(const Expected& want, const SpokenLine& got) {
  if (want.urgency != got.urgency || want.text.size() != got.text.size()) return false;
  for (std::size_t i = 0; i < want.text.size(); ++i) {
    const char w = want.text[i], g = got.text[i];
    if (w == '#' ? (g < '0' || g > '9') : w != g) return false;
  }
  return true;
}

// The log holds exactly these lines, in this order.
inline testing::AssertionResult said_exactly(const std::vector<SpokenLine>& got,
                                             const std::vector<Expected>& want) {
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && matches(want[i], got[i])) continue;
    auto failure = testing::AssertionFailure() << "line " << i + 1 << " should be ";
    if (i < want.size())
      failure << want[i].urgency << " \"" << want[i].text << '"';
    else
      failure << "absent";
    failure << ", but is ";
    if (i < got.size())
      failure << got[i].urgency << " \"" << got[i].text << '"';
    else
      failure << "absent";
    return failure << "; the whole log:\n" << as_log(got);
  }
  return testing::AssertionSuccess();
}

}  // namespace kravit_test
