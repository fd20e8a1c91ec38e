// Host time units to and from nanoseconds. A day has about 2.3e12 units
// and 8.6e13 ns, and either times the other's rate overflows 64 bits, so
// whole seconds and the rest are converted apart.
#pragma once

#include <cstdint>

#include "../host.h"

namespace console::host {

inline constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Rounded down: the clock never runs ahead.
constexpr Time units_from_nanoseconds(std::int64_t ns) {
  return ns / kNanosecondsPerSecond * kUnitsPerSecond +
         ns % kNanosecondsPerSecond * kUnitsPerSecond / kNanosecondsPerSecond;
}

// Rounded up: a wait for a deadline never ends before it.
constexpr std::int64_t nanoseconds_from_units(Time units) {
  return units / kUnitsPerSecond * kNanosecondsPerSecond +
         (units % kUnitsPerSecond * kNanosecondsPerSecond + kUnitsPerSecond - 1) / kUnitsPerSecond;
}

}  // namespace console::host
