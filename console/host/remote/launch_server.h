// Starting another program of the system and serving it as its host.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../host.h"

namespace console::host::remote {

// Where the program named by its DOS name is: one of the caller's
// companions beside the running program; any name (a companion's too, when
// it is not there) in the current directory, then on `search_path` (PATH's
// value, nothing when unset), by that exact name.
std::optional<std::string> find_program(std::string_view name,
                                        std::span<const Companion> companions,
                                        const std::optional<std::string>& search_path);
// The same with the companions looked for in `beside` in place of the
// running program's own directory.
std::optional<std::string> find_program(std::string_view name,
                                        std::span<const Companion> companions,
                                        const std::filesystem::path& beside,
                                        const std::optional<std::string>& search_path);

// How many launched programs may run one within the other: each asks the
// host for its own launches, so the host counts them. The programs need
// one (the game runs start and win); past the limit a program is not
// found.
inline constexpr int kDeepestLaunch = 4;

// Starts the program (found as find_program finds it) directly (no shell)
// and serves it from `backend` until it has ended; a program that cannot be
// found or started is only reported on standard error. Once the host has
// been closed nothing is started.
void launch_and_serve(Host& backend, std::string_view name, std::span<const Companion> companions,
                      const std::optional<std::string>& search_path);

// Serves the program at the other end of the connected socket `fd` until
// it has ended (reaped, or killed once the host has been closed and the
// program has not followed). A program that breaks the protocol has its
// socket shut and is then served as one that is not ours. With child 0
// there is no process: serving ends with the session. The caller closes fd.
void serve_connection(Host& backend, int fd, pid_t child);

}  // namespace console::host::remote
