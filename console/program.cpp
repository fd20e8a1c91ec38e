#include "program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "console_core.h"
#include "errors.h"
#include "host/host.h"

namespace console {

std::string error_report(int code, long location) {
  return "Error " + std::to_string(code) + " at pgm-ctr: " + std::to_string(location);
}

std::string cannot_go_on_message(std::string_view detail) {
  return "КРАВИТ не может продолжить: " + std::string(detail);
}

namespace {
// The line on standard error; the player's words in the message box.
void report(host::Host& host, const std::string& line, const std::string& shown) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  host.show_error(shown);
}
}  // namespace

int run_on_host(host::Host& host, const std::function<void()>& flow,
                const ProgramDescription& program) {
  return host.run([&]() -> int {
    Console console(host, program);
    Console::Activation activation(console);
    try {
      flow();
    } catch (const ProgramEnded&) {
    } catch (const ProgramClosed&) {
      console.end_closed();
      return 0;
    } catch (const RuntimeError& e) {
      // The display first, so that the report is seen where the program
      // was started from.
      host.restore_display();
      const std::string line = error_report(e.code(), console.operations());
      report(host, line, line);
      console.end_after_error();
      return kExitRuntimeError;
    } catch (const std::exception& e) {
      // Not the program's own failure but its surroundings' (a directory
      // that cannot be made, a shot that cannot be written): said plainly.
      host.restore_display();
      report(host, std::string("cannot go on: ") + e.what(), cannot_go_on_message(e.what()));
      return kExitHostFailure;
    }
    console.end_normally();
    return 0;
  });
}

}  // namespace console
