// The parent's side of the launched programs' protocol, fed arbitrary bytes
// as if a launched program had sent them.
#pragma once

#include <cstddef>
#include <cstdint>

// Serves `data` as the whole of what a program sent on its socket, against
// a host that aborts when it is given anything out of range.
void fuzz_serve_input(const std::uint8_t* data, std::size_t size);
