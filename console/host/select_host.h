// Where a program's host is chosen: the one place that knows every host.
#pragma once

#include <memory>
#include <string_view>

#include "host.h"

namespace console::host {

// The host chosen by KRAVIT_HOST (window by default), or the caller's when
// this program was launched by another one. Throws std::runtime_error with
// a message for the user when it cannot start.
std::unique_ptr<Host> make_host_from_environment(std::string_view program_name);

}  // namespace console::host
