#include "host.h"

#include "remote/launch_server.h"

namespace console::host {

// Every host launches the same way: the program runs as a process of its
// own and this host serves it.
void Host::launch(std::string_view name) { remote::launch_and_serve(*this, name); }

}  // namespace console::host
