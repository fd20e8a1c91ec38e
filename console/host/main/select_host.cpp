/*
 * Picks the host a program runs on. A launching program's host comes first, then the table row
 * that KRAVIT_HOST names, wrapped by recorded() with the environment's recordings. A name found in
 * no row is an error, never a silent default.
 */
#include "select_host.h"

#include <array>
#include <stdexcept>
#include <string>

#include "../headless/headless_host.h"
#include "../kit/recording_host.h"
#include "../remote/client_host.h"
#include "../window/window_host.h"

namespace console::host {

namespace {
// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
struct Choice {
  std::string_view name;  // as KRAVIT_HOST says it
  std::unique_ptr<Host> (*make)(std::string_view program_name, const Environment& environment,
                                const HostOptions& options);
};

// Every host a user can choose; the first is the default.
constexpr std::array kHosts = {
    Choice{"window",
           [](std::string_view name, const Environment& environment, const HostOptions& options) {
             return make_window_host(name, environment, options.scaling, options.speech);
           }},
    Choice{"headless",
           [](std::string_view name, const Environment& environment, const HostOptions&) {
             return make_headless_host_from_environment(name, environment);
           }},
};

// Joins the names for the error message, with " or " before the last, recognised by its address in
// the table: "window or headless".
std::string host_names() {
  std::string names;
  for (const Choice& choice : kHosts)
    names += (names.empty() ? "" : (&choice == &kHosts.back() ? " or " : ", ")) +
             std::string(choice.name);
  return names;
}
}  // namespace

std::unique_ptr<Host> make_host_from_environment(std::string_view program_name,
                                                 const Environment& environment,
                                                 const HostOptions& options) {
  // A program launched by another one shares its host, whose recording
  // has what it plays and says already.
  if (auto client = remote::make_client_host_from_environment(environment)) return client;
  // Only an absent value takes the default; one that is present is compared exactly, case
  // included.
  const std::string_view name =
      environment.kravit_host ? std::string_view(*environment.kravit_host) : kHosts.front().name;
  for (const Choice& choice : kHosts) {
    if (choice.name != name) continue;
    // Read only once a row has matched, and before its host is made.
    Recordings recordings = Recordings::from_environment(environment);
    return recorded(choice.make(program_name, environment, options), std::move(recordings));
  }
  throw std::runtime_error("KRAVIT_HOST is \"" + std::string(name) + "\"; it must be " +
                           host_names());
}

}  // namespace console::host
