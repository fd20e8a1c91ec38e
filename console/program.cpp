#include "program.h"

#include <csignal>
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

int run_program_main(std::string_view program_name, const std::function<void()>& flow,
                     Tuning tuning) {
  // A file-size limit makes a write fail (and be reported) instead of
  // killing the program halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<host::Host> host;
  try {
    host = host::make_host_from_environment(program_name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program_name.size()), program_name.data(),
                 e.what());
    return kExitHostFailure;
  }
  return run_on_host(*host, flow, tuning);
}

int run_on_host(host::Host& host, const std::function<void()>& flow, Tuning tuning) {
  return host.run([&]() -> int {
    Console console(host, tuning);
    Console::Activation activation(console);
    try {
      flow();
    } catch (const ProgramEnded&) {
    } catch (const ProgramClosed&) {
      console.finish_closed();
      return 0;
    } catch (const RuntimeError& e) {
      // The display first, so that the report is seen where the program
      // was started from.
      host.restore_display();
      const std::string line = error_report(e.code(), console.operations());
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
      host.show_error(line);
      console.finish_sound();
      return kExitRuntimeError;
    } catch (const std::exception& e) {
      // Not the program's own failure but its surroundings' (a directory
      // that cannot be made, a shot that cannot be written): said plainly.
      host.restore_display();
      const std::string line = std::string("cannot go on: ") + e.what();
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
      host.show_error(line);
      return kExitHostFailure;
    }
    console.finish();
    return 0;
  });
}

}  // namespace console
