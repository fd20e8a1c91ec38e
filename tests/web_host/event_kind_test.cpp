// The page's event kinds have one set of names and numbers on both sides:
// web_library.js's KravitEventKind, which the page and the player's files
// hand their events by, and the web host's EventKind, which reads them.
#include "console/host/web/event_kind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace console::host {
namespace {

std::string text_of(const std::string& name) {
  std::ifstream file(std::string(KRAVIT_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// KravitEventKind's entries, name to number.
std::map<std::string, int> javascript_kinds() {
  const std::string library = text_of("console/host/web/web_library.js");
  std::smatch object;
  EXPECT_TRUE(std::regex_search(library, object, std::regex(R"(\$KravitEventKind:\s*\{([^}]*)\})")))
      << "web_library.js defines no $KravitEventKind";
  std::map<std::string, int> kinds;
  const std::string entries = object[1];
  const std::regex entry(R"((\w+)\s*:\s*(\d+))");
  for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry);
       it != std::sregex_iterator(); ++it)
    kinds[(*it)[1]] = std::stoi((*it)[2]);
  return kinds;
}

TEST(EventKind, TheLibrarysNamesHaveTheHostsNumbers) {
  const std::map<std::string, int> host_kinds = {
      {"keyDown", static_cast<int>(EventKind::kKeyDown)},
      {"keyUp", static_cast<int>(EventKind::kKeyUp)},
      {"text", static_cast<int>(EventKind::kText)},
      {"focusLost", static_cast<int>(EventKind::kFocusLost)},
      {"pageRequest", static_cast<int>(EventKind::kPageRequest)},
  };
  EXPECT_EQ(javascript_kinds(), host_kinds);
}

// The page names the kind of each event it hands (`hand('keyUp', ...)`),
// checked only when it runs: every name must be one of the library's.
TEST(EventKind, ThePageHandsOnlyKindsTheLibraryNames) {
  const std::map<std::string, int> known = javascript_kinds();
  const std::string page = text_of("web/page/page_keys.js.in");
  const std::regex handed(R"(\bhand\('(\w+)')");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), handed);
       it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  EXPECT_FALSE(names.empty()) << "no hand('...') in the page";
  for (const std::string& name : names) EXPECT_TRUE(known.contains(name)) << name;
}

}  // namespace
}  // namespace console::host
