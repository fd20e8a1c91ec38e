// The data tool's checks of the hand-written master list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "city_lists.h"
#include "fixtures.h"
#include "support/cp866_text.h"

namespace {

using city_lists::BadInput;
using city_lists::parse_master_list;
using kravit_data_test::joined_lines;
using kravit_data_test::synthetic_master_list;

TEST(MasterList, WellFormedListIsTakenInOrder) {
  const std::vector<std::string> utf8 = synthetic_master_list();
  const std::vector<std::string> cities = parse_master_list(joined_lines(utf8));
  ASSERT_EQ(cities.size(), 296u);
  for (std::size_t i = 0; i < cities.size(); ++i) EXPECT_EQ(kravit_test::utf8(cities[i]), utf8[i]);
  // CR LF line ends and a last line without one are read the same way.
  std::string crlf;
  for (const std::string& line : utf8) crlf += line + "\r\n";
  // Cuts off the last CR LF, so the final city ends with the text itself.
  crlf.resize(crlf.size() - 2);
  EXPECT_EQ(parse_master_list(crlf), cities);
}

struct Fault {
  const char* what;
  std::function<void(std::vector<std::string>&)> damage;
  const char* message;  // a part of the error text
};

TEST(MasterList, FaultsAreRefusedWithTheirReason) {
  const std::vector<Fault> faults = {
      {"one city short", [](auto& l) { l.pop_back(); }, "295 cities, 296 wanted"},
      {"one city more", [](auto& l) { l.push_back("ярославль"); }, "297 cities"},
      {"last а city moved into block б", [](auto& l) { std::swap(l[30], l[31]); },
       "line 31: \"бао\" is in the block of \"а\""},
      {"capital letter", [](auto& l) { l[0] = "Амстердам"; }, "line 1: \"Амстердам\""},
      {"comma", [](auto& l) { l[1] = "абв,где"; }, "line 2"},
      {"leading quote", [](auto& l) { l[1] = "\"абв\""; }, "line 2"},
      {"trailing blank", [](auto& l) { l[2] = "абв "; }, "line 3"},
      {"empty line", [](auto& l) { l.insert(l.begin() + 5, ""); }, "line 6"},
      {"Latin letter", [](auto& l) { l[3] = "aбв"; }, "line 4"},
      {"repeated city", [](auto& l) { l[4] = l[3]; }, "line 5: \"аас\" is repeated"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // A fresh list for each case, so that faults do not add up.
    std::vector<std::string> lines = synthetic_master_list();
    f.damage(lines);
    try {
      parse_master_list(joined_lines(lines));
      // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the loop go
      // on to the remaining faults.
      ADD_FAILURE() << "accepted";
    } catch (const BadInput& e) {
      EXPECT_NE(std::string(e.what()).find(f.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
