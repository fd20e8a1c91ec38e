// The host of a launched program: everything goes to the host of the
// program that launched it.
#pragma once

#include <memory>

#include "../host.h"

namespace console::host::remote {

// The host on the socket named by KRAVIT_HOST_SOCKET, or nullptr when the
// program was not launched by another program of the system.
std::unique_ptr<Host> make_client_host_from_environment();

}  // namespace console::host::remote
