// The headless host on this machine: its script and clock from the
// environment, shots as PNG files, launched programs as processes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "../png/png_writer.h"
#include "../remote/launch_server.h"
#include "headless_host.h"

namespace console::host {

ScriptOutlets native_outlets(std::optional<std::string> search_path) {
  return {
      .shot = [](const std::filesystem::path& path, const Frame& frame) { write_png(path, frame); },
      .launch =
          [search_path = std::move(search_path)](Host& backend, std::string_view name,
                                                 std::span<const Companion> companions) {
            remote::launch_and_serve(backend, name, companions, search_path);
          }};
}

namespace {
// The whole file; a directory opens but fails at its first read.
std::string read_script(const char* path) {
  const auto refuse = [&](int error) {
    return std::runtime_error(std::string("cannot read the script ") + path +
                              " (KRAVIT_SCRIPT): " + std::strerror(error));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) throw refuse(errno);
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get()))
    text.append(buffer, got);
  if (std::ferror(file.get())) throw refuse(errno);
  return text;
}
}  // namespace

std::unique_ptr<Host> make_headless_host_from_environment(std::string_view,
                                                          const Environment& environment) {
  std::vector<Command> script;
  if (given(environment.kravit_script))
    script = parse_script(read_script(environment.kravit_script->c_str()));
  std::optional<std::string_view> clock;
  if (given(environment.kravit_clock)) clock = *environment.kravit_clock;
  const Time start = script_time_of_day(clock, "KRAVIT_CLOCK");
  // Its logs are written by the recording wrapped around every host.
  auto host =
      std::make_unique<HeadlessHost>(std::move(script), start, std::filesystem::current_path(),
                                     SoundLog(), native_outlets(environment.path));
  if (given(environment.kravit_speech_log)) host->listen_to_speech();
  return host;
}

}  // namespace console::host
