// The host of a launched program: everything goes to the host of the
// program that launched it.
#pragma once

#include <memory>

#include "../host.h"
#include "../kit/environment.h"

namespace console::host::remote {

// The host on the socket the environment's KRAVIT_HOST_SOCKET names, or
// nullptr when the program was not launched by another program of the
// system. The variable is taken out of the process's environment, so that
// the programs this one starts find their host through their own socket.
std::unique_ptr<Host> make_client_host_from_environment(const Environment& environment);

}  // namespace console::host::remote
