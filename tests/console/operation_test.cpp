// What an operation hands the host: a picture when it has drawn and
// succeeded, the host's own failure to take it, nothing when it failed;
// and which console the free functions act on.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console_checks.h"

namespace kravit_test {
namespace {

// Counts the pictures it is given and refuses them when told to.
class RefusingHost : public console::host::HeadlessHost {
 public:
  RefusingHost() : HeadlessHost({}, 12 * 3600 * console::host::kUnitsPerSecond, ".") {}

  void present(const console::host::Frame& frame) override {
    if (refuse) throw std::runtime_error("no room for the picture");
    ++pictures;
    HeadlessHost::present(frame);
  }

  bool refuse = false;
  int pictures = 0;
};

struct OperationCase {
  const char* name;
  std::function<void(console::Console&)> operation;
  int pictures;       // handed over when the host takes them
  bool fails_itself;  // with error 5, whatever the host does
};

const OperationCase kOperations[] = {
    {"fill_box", [](console::Console& c) { c.fill_box(10, 10, 20, 20, 4); }, 1, false},
    {"print_text", [](console::Console& c) { c.print_text("AB"); }, 1, false},
    {"same_screen_mode", [](console::Console& c) { c.set_screen_mode(9); }, 0, false},
    {"move_cursor", [](console::Console& c) { c.move_cursor(3, 4); }, 0, false},
    {"fill_box_bad_colour", [](console::Console& c) { c.fill_box(10, 10, 20, 20, 99); }, 0, true},
    {"print_spaces_too_many", [](console::Console& c) { c.print_spaces(256); }, 0, true},
    {"set_screen_mode_unknown", [](console::Console& c) { c.set_screen_mode(3); }, 0, true},
};

TEST(OperationPicture, OnlyASucceedingDrawingOperationHandsOneOver) {
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(c.name);
    RefusingHost host;
    console::Console console(host);
    console.set_screen_mode(9);
    const int before = host.pictures;
    if (c.fails_itself)
      EXPECT_TRUE(fails_with_error_5([&] { c.operation(console); }));
    else
      c.operation(console);
    EXPECT_EQ(host.pictures - before, c.pictures);
  }
}

TEST(OperationPicture, TheHostsRefusalIsTheOperationsButNeverHidesItsOwnError) {
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(c.name);
    RefusingHost host;
    console::Console console(host);
    console.set_screen_mode(9);
    host.refuse = true;
    if (c.fails_itself)
      EXPECT_TRUE(fails_with_error_5([&] { c.operation(console); }));
    else if (c.pictures > 0)
      EXPECT_THROW(c.operation(console), std::runtime_error);
    else
      EXPECT_NO_THROW(c.operation(console));

    // The console goes on once the host takes pictures again.
    host.refuse = false;
    console.set_pixel(1, 1, 2);
    EXPECT_EQ(host.shown_pixels()[640 + 1], 2);
  }
}

TEST(ActiveConsole, TheFreeFunctionsActOnTheActivatedConsoleAndFailPlainlyWithoutOne) {
  EXPECT_THROW(console::print_text("A"), std::logic_error);
  RefusingHost outer_host, inner_host;
  console::Console outer(outer_host), inner(inner_host);
  {
    console::Console::Activation outer_active(outer);
    {
      console::Console::Activation inner_active(inner);
      EXPECT_EQ(&console::Console::active(), &inner);
    }
    EXPECT_EQ(&console::Console::active(), &outer);
    console::set_screen_mode(9);
    EXPECT_EQ(outer.screen().mode(), 9);
  }
  try {
    console::Console::active();
    ADD_FAILURE() << "no error with no console active";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("active()"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kravit_test
