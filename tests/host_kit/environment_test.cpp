// The environment read once at the start: every variable the programs use
// lands in its own field, set (empty too) or not, and nothing else is
// touched by reading it.
#include "console/host/kit/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace console::host {
namespace {

using Field = std::optional<std::string> Environment::*;

struct Variable {
  const char* name;
  Field field;
};

const std::vector<Variable> kVariables = {
    {"KRAVIT_HOST", &Environment::kravit_host},
    {"KRAVIT_SCRIPT", &Environment::kravit_script},
    {"KRAVIT_CLOCK", &Environment::kravit_clock},
    {"KRAVIT_SOUND_LOG", &Environment::kravit_sound_log},
    {"KRAVIT_SPEECH_LOG", &Environment::kravit_speech_log},
    {"KRAVIT_FRAME_LOG", &Environment::kravit_frame_log},
    {"KRAVIT_FRAME_COLOURS", &Environment::kravit_frame_colours},
    {"KRAVIT_PRESENTER", &Environment::kravit_presenter},
    {"KRAVIT_SPEECHD_LIBRARY", &Environment::kravit_speechd_library},
    {"KRAVIT_HOST_SOCKET", &Environment::kravit_host_socket},
    {"KRAVIT_RENDERER_PROBE", &Environment::kravit_renderer_probe},
    {"HOME", &Environment::home},
    {"XDG_CONFIG_HOME", &Environment::xdg_config_home},
    {"XDG_DATA_HOME", &Environment::xdg_data_home},
    {"XDG_RUNTIME_DIR", &Environment::xdg_runtime_dir},
    {"DBUS_SESSION_BUS_ADDRESS", &Environment::dbus_session_bus_address},
    {"WAYLAND_DISPLAY", &Environment::wayland_display},
    {"SDL_VIDEODRIVER", &Environment::sdl_videodriver},
    {"PATH", &Environment::path},
    {"PULSE_LOG", &Environment::pulse_log},
    {"PULSE_LOG_SYSLOG", &Environment::pulse_log_syslog},
    {"PULSE_LOG_JOURNAL", &Environment::pulse_log_journal},
};

// Every variable of the table as it was before the test, put back after.
class ReadEnvironment : public ::testing::Test {
 protected:
  ReadEnvironment() {
    for (const Variable& v : kVariables) {
      const char* value = std::getenv(v.name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~ReadEnvironment() override {
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i])
        ::setenv(kVariables[i].name, saved_[i]->c_str(), 1);
      else
        ::unsetenv(kVariables[i].name);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

// Each variable alone, with a value of its own, so that two fields read
// from one variable (or one field from two) show.
TEST_F(ReadEnvironment, EachVariableIsItsOwnFieldAndOnlyThat) {
  for (const Variable& set : kVariables) {
    SCOPED_TRACE(set.name);
    for (const Variable& v : kVariables) ::unsetenv(v.name);
    const std::string value = std::string("/value/of/") + set.name;
    ::setenv(set.name, value.c_str(), 1);
    const Environment environment = read_environment();
    for (const Variable& v : kVariables) {
      SCOPED_TRACE(v.name);
      if (v.field == set.field)
        EXPECT_EQ(environment.*v.field, value);
      else
        EXPECT_EQ(environment.*v.field, std::nullopt);
    }
  }
}

// An empty value is a value: KRAVIT_HOST="" is refused and an empty PATH
// searches the current directory, unlike unset ones.
TEST_F(ReadEnvironment, UnsetIsNothingAndEmptyIsAnEmptyValue) {
  for (const Variable& v : kVariables) ::unsetenv(v.name);
  const Environment unset = read_environment();
  for (const Variable& v : kVariables) ::setenv(v.name, "", 1);
  const Environment empty = read_environment();
  for (const Variable& v : kVariables) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(unset.*v.field, std::nullopt);
    EXPECT_EQ(empty.*v.field, "");
  }
  EXPECT_FALSE(given(empty.home));
  EXPECT_EQ(c_string(unset.home), nullptr);
  EXPECT_STREQ(c_string(empty.home), "");
}

}  // namespace
}  // namespace console::host
