// Which companion a program means when it runs another by its DOS name:
// the same rule for every host that launches one.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "../host.h"

namespace console::host {

// The companion `dos_name` names, its Latin letters in either case ("WIN.EXE"
// is "win.exe"); nullptr when it names none.
const Companion* companion_named(std::span<const Companion> companions, std::string_view dos_name);

// How a host runs another program by its DOS name for the program on
// `host`: a process beside it, or a program of the same module.
using LaunchFunction =
    std::function<void(Host& host, std::string_view name, std::span<const Companion> companions)>;

}  // namespace console::host
