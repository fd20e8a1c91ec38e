/*
 * Lookups over the kScalings table, which serves as both the list of names and the cycling order,
 * so a mode without a row would get the first row's names and be followed by sharp.
 */
#include "scaling_mode.h"

namespace console::host {

namespace {
const ScalingNames& names_of(Scaling scaling) {
  for (const ScalingNames& names : kScalings)
    if (names.scaling == scaling) return names;
  return kScalings[0];
}
}  // namespace

std::string_view scaling_name(Scaling scaling) { return names_of(scaling).name; }

std::string_view russian_scaling_name(Scaling scaling) { return names_of(scaling).russian; }

std::optional<Scaling> scaling_named(std::string_view name) {
  for (const ScalingNames& names : kScalings)
    if (names.name == name) return names.scaling;
  return std::nullopt;
}

Scaling next_scaling(Scaling scaling) {
  // The modulo wraps the last row to the first: at i = 3, (3 + 1) % 4 = 0 turns crt to sharp.
  for (std::size_t i = 0; i < kScalings.size(); ++i)
    if (kScalings[i].scaling == scaling) return kScalings[(i + 1) % kScalings.size()].scaling;
  return Scaling::sharp;
}

}  // namespace console::host
