// The programs of one module, which run one another in the same page on
// the same host.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/host/host.h"
#include "console/program_description.h"

namespace console::host {

// A program of the module, which another one runs by its companion's name.
struct ModuleProgram {
  std::string_view file_name;  // as a companion names it: "start"
  const ProgramDescription* description;
  std::function<void()> flow;
};

// Runs the named program of the module on `host`, as the companion of the
// caller it is, and drops the keys typed for it once it has ended; any
// other name is reported as not found, as a command processor would.
void launch_in_module(Host& host, std::span<const ModuleProgram> programs, std::string_view name,
                      std::span<const Companion> companions);

}  // namespace console::host
