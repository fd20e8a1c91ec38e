/*
 * Turns a name into a running program in two steps, first to one of the caller's companions, then
 * by its file name to a module program, whose flow runs to its end before the caller resumes.
 */
#include "module_programs.h"

#include <cstdio>

#include "console/host/kit/companions.h"
#include "console/program.h"

namespace console::host {

void launch_in_module(Host& host, std::span<const ModuleProgram> programs, std::string_view name,
                      std::span<const Companion> companions) {
  if (const Companion* companion = companion_named(companions, name)) {
    for (const ModuleProgram& program : programs) {
      if (program.file_name != companion->file_name) continue;
      run_on_host(host, program.flow, *program.description);
      // Keys typed for the launched program are not the caller's.
      while (host.take_key()) {
      }
      return;
    }
  }
  // Reached when no companion matches or its file is not in this module; the precision is needed
  // because a string_view may lack a terminating NUL.
  std::fprintf(stderr, "%.*s: not found\n", static_cast<int>(name.size()), name.data());
  std::fflush(stderr);
}

}  // namespace console::host
