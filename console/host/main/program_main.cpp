/*
 * Takes a program from its command line to its exit code. Arguments are parsed before any host is
 * made, so help, version and usage errors are answered without one. Otherwise the host is made
 * from the environment and the line's options, and run_on_host runs the flow on it.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../program.h"
#include "../kit/command_line.h"
#include "../kit/environment.h"
#include "select_host.h"
#include "standard_descriptors.h"

namespace console {

namespace {
// The name usage lines give the program: the one it was started by.
std::string_view started_as(int argc, char** argv, std::string_view fallback) {
  // An empty argument list or an empty first argument is allowed by the system, hence the
  // fallback.
  if (argc < 1 || !argv[0] || !*argv[0]) return fallback;
  const std::string_view path = argv[0];
  const std::size_t slash = path.rfind('/');
  // "/usr/bin/kravit" gives "kravit"; a name without a slash is kept whole.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// --help and --version: standard output, which may fail them.
int print(const ProgramDescription& program, const std::string& text) {
  std::fputs(text.c_str(), stdout);
  // Output is buffered, so a full disk may show only at the flush; without it the program would
  // report success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const std::string why = std::strerror(errno);
    std::fprintf(stderr, "%s\n",
                 program_message(program, "cannot write to standard output: " + why).c_str());
    return kExitHostFailure;
  }
  return 0;
}
}  // namespace

int program_main(const ProgramDescription& program, int argc, char** argv,
                 const std::function<void(const host::Environment&)>& flow) {
  // Must stay ahead of everything that may open a descriptor.
  host::open_standard_descriptors();
  const host::Environment environment = host::read_environment();
  // Skips the program's name; with argc 0 both ends are argv and the list is empty. The views
  // point into argv.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                                argv + std::max(argc, 0));
  const host::CommandLine line = host::parse_command_line(arguments, program.player_options);
  const std::string_view name = started_as(argc, argv, program.name);
  switch (line.action) {
    case host::CommandLine::Action::help:
      return print(program, host::help_text(name));
    case host::CommandLine::Action::version:
      return print(program, host::version_line() + "\n");
    case host::CommandLine::Action::usage_error:
      std::fprintf(stderr, "%s\n", host::usage_line(name, program.player_options).c_str());
      return kExitHostFailure;
    case host::CommandLine::Action::run:
      break;
  }

  // A file-size limit makes a write fail (and be reported) instead of
  // killing the program halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<host::Host> host;
  // Only a failure to make the host is caught here; the flow runs outside this try.
  try {
    host = host::make_host_from_environment(program.name, environment,
                                            {.scaling = line.scaling, .speech = line.speech});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", program_message(program, e.what()).c_str());
    return kExitHostFailure;
  }
  // The flow is wrapped to receive the environment; both outlive the call, so capturing by
  // reference holds.
  return run_on_host(
      *host, [&] { flow(environment); }, program);
}

// For flows that need no environment: it is read all the same and dropped here.
int program_main(const ProgramDescription& program, int argc, char** argv,
                 const std::function<void()>& flow) {
  return program_main(program, argc, argv, [&](const host::Environment&) { flow(); });
}

}  // namespace console
