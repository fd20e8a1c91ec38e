// The window's keys for the speech channel and the requests the console
// answers: each such row's key arrives as the scan code of one request,
// and each request has its key.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/host/host.h"
#include "console/host/keys/dom_keys.h"
#include "console/host/keys/key_translation.h"
#include "console/host/kit/window_keys.h"

namespace console::host {
namespace {

TEST(SpeechKeys, EachRequestRowIsOneRequestAndEachRequestHasItsRow) {
  const std::map<int, std::string> requests = {
      {static_cast<int>(SpeechRequest::repeat), "repeat"},
      {static_cast<int>(SpeechRequest::spell), "spell"},
      {static_cast<int>(SpeechRequest::state), "state"},
  };
  std::map<int, std::string> rows;  // request by scan code: the key that asks it
  for (const WindowKey& key : kWindowKeys) {
    if (key.action != WindowAction::kSpeechRequest) continue;
    for (const std::string_view code : key.codes) {
      if (code.empty()) continue;
      const int scan = pc_scan_code(scancode_of_dom_code(code));
      EXPECT_TRUE(requests.contains(scan))
          << key.name << " arrives as scan code " << scan << ", which asks nothing";
      EXPECT_TRUE(rows.emplace(scan, std::string(key.name)).second)
          << key.name << " asks what " << rows[scan] << " asks";
    }
  }
  for (const auto& [scan, request] : requests)
    EXPECT_TRUE(rows.contains(scan)) << "no key asks " << request << " (scan code " << scan << ")";
}

}  // namespace
}  // namespace console::host
