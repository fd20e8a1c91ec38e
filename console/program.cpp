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

std::string program_message(const ProgramDescription& program, std::string_view what) {
  if (program.name.empty()) return std::string(what);
  std::string line(program.name);
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return line + ": " + std::string(what);
}

namespace {
// The line on standard error; the player's words in the message box.
void report(host::Host& host, const std::string& line, const std::string& shown) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  host.show_error(shown);
}

// Not the program's own failure but its surroundings' (a directory that
// cannot be made, a shot or a log line that cannot be written): said
// plainly.
int cannot_go_on(host::Host& host, const ProgramDescription& program, const std::exception& e) {
  host.restore_display();
  report(host, program_message(program, std::string("cannot go on: ") + e.what()),
         cannot_go_on_message(e.what()));
  return kExitHostFailure;
}

int run_flow(Console& console, host::Host& host, const std::function<void()>& flow,
             const ProgramDescription& program) {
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
    return cannot_go_on(host, program, e);
  }
  console.end_normally();
  return 0;
}
}  // namespace

int run_on_host(host::Host& host, const std::function<void()>& flow,
                const ProgramDescription& program) {
  try {
    return host.run([&]() -> int {
      Console console(host, program);
      Console::Activation activation(console);
      try {
        return run_flow(console, host, flow, program);
      } catch (const ProgramClosed&) {
        return 0;  // closed while it was ending
      } catch (const std::exception& e) {
        // The surroundings failing the program's end (the last sound's
        // line as the music is cut).
        return cannot_go_on(host, program, e);
      }
    });
  } catch (const std::exception& e) {
    // The host failing once the program has ended (the sound log's last
    // lines).
    std::fprintf(stderr, "%s\n", program_message(program, e.what()).c_str());
    std::fflush(stderr);
    return kExitHostFailure;
  }
}

}  // namespace console
