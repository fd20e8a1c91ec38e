// A fresh console on a headless host with an empty script, for tests that
// drive the console directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console_core.h"
#include "console/host/headless/headless_host.h"
#include "console/host/kit/pc_keys.h"

namespace kravit_test {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : host_({}, 12 * 3600 * console::host::kUnitsPerSecond, "."), console_(host_) {}

  // Keys as if typed now; they reach the console at its next operation.
  void press(std::uint8_t character, std::uint8_t scan) { host_.press({character, scan}); }
  void press(std::string_view name) { host_.press(*console::host::named_key(name)); }
  void type(std::string_view cp866) {
    for (const char c : cp866) {
      const auto b = static_cast<std::uint8_t>(c);
      host_.press({b, console::host::scan_code_of(b)});
    }
  }

  int pixel(int x, int y) const { return console_.screen().pixel(x, y); }

  console::host::HeadlessHost host_;
  console::Console console_;
};

}  // namespace kravit_test
