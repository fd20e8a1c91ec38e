#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "../program.h"
#include "select_host.h"

namespace console {

int program_main(const ProgramDescription& program, const std::function<void()>& flow) {
  // A file-size limit makes a write fail (and be reported) instead of
  // killing the program halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<host::Host> host;
  try {
    host = host::make_host_from_environment(program.name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.name.size()), program.name.data(),
                 e.what());
    return kExitHostFailure;
  }
  return run_on_host(*host, flow, program);
}

}  // namespace console
