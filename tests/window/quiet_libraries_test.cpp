/*
 * Checks the comma-separated list of SDL video drivers worth trying for a window, given the
 * drivers SDL offers and the Wayland display and runtime directory from the environment, either of
 * which may be null for unset.
 */
#include "console/host/window/quiet_libraries.h"

#include <gtest/gtest.h>

#include <vector>

namespace console::host {
namespace {

TEST(VideoDriversToTry, OnlyThoseThatCanShowAWindowWithoutComplaint) {
  // The expected strings keep this order, and the last three names appear in none of them.
  const std::vector<std::string_view> sdl = {"x11",       "wayland", "KMSDRM",
                                             "offscreen", "dummy",   "evdev"};
  struct Case {
    const char* wayland_display;
    const char* xdg_runtime_dir;
    std::string expected;
  };
  // An empty runtime directory counts as unset, while an absolute display path needs no directory,
  // so wayland stays.
  const Case cases[] = {
      {nullptr, "/run/user/1000", "x11,wayland,KMSDRM"},
      {"wayland-0", "/run/user/1000", "x11,wayland,KMSDRM"},
      // libwayland looks for a relative display in XDG_RUNTIME_DIR and says
      // so on standard error when that is not set.
      {nullptr, nullptr, "x11,KMSDRM"},
      {"wayland-0", nullptr, "x11,KMSDRM"},
      {nullptr, "", "x11,KMSDRM"},
      {"/run/user/1000/wayland-0", nullptr, "x11,wayland,KMSDRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.wayland_display ? c.wayland_display : "-") << " "
                                      << (c.xdg_runtime_dir ? c.xdg_runtime_dir : "-"));
    EXPECT_EQ(video_drivers_to_try(sdl, c.wayland_display, c.xdg_runtime_dir), c.expected);
  }
  // With no usable driver offered the answer is an empty string, not a fallback.
  const std::vector<std::string_view> unseen = {"offscreen", "dummy"};
  EXPECT_EQ(video_drivers_to_try(unseen, nullptr, "/run/user/1000"), "");
}

}  // namespace
}  // namespace console::host
