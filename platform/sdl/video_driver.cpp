#include "platform/sdl/video_driver.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tw::sdl {
namespace {

constexpr char kNoSeat[] =
    "the Wayland compositor offers no input seat (no pointer), so nothing could end the "
    "program; run it where there is a mouse";

// Whether a driver has any chance of finding its display. The Wayland
// client library finds its socket through XDG_RUNTIME_DIR unless
// WAYLAND_DISPLAY is a full path, and without either it only complains on
// stderr; X11 needs DISPLAY. The console's own driver (KMSDRM) is only
// for a user who names it: outside a text console it has nothing to show
// on, and SDL 2.26 crashes trying it where there is no input seat.
bool MightReach(const DriverEnvironment& env, const std::string& name) {
  if (name == "x11") return !env.display.empty();
  if (name == "wayland")
    return !env.xdg_runtime_dir.empty() || env.wayland_display.starts_with('/');
  return false;
}

// The user's list without its Wayland entries (and without empty ones).
std::string WithoutWayland(const std::string& list) {
  std::string rest;
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    const std::string name = list.substr(at, comma - at);
    if (!name.empty() && name != "wayland") rest += (rest.empty() ? "" : ",") + name;
    at = comma + 1;
  }
  return rest;
}

}  // namespace

bool WantsWaylandProbe(const DriverEnvironment& env) {
  if (!env.sdl_videodriver.empty()) return env.sdl_videodriver.find("wayland") != std::string::npos;
  return MightReach(env, "wayland");
}

DriverChoice ChooseVideoDriver(const DriverEnvironment& env,
                               const std::vector<std::string>& sdl_drivers,
                               const wayland::Probe& compositor) {
  const bool seatless = compositor.reachable && !compositor.seat;
  DriverChoice c;
  if (!env.sdl_videodriver.empty()) {
    c.user_list = true;
    c.drivers = seatless ? WithoutWayland(env.sdl_videodriver) : env.sdl_videodriver;
    if (c.drivers.empty()) c.error = kNoSeat;
    return c;
  }
  for (const std::string& name : sdl_drivers) {
    if (IsHeadlessDriver(name.c_str()) || !MightReach(env, name)) continue;
    if (name == "wayland" && !(compositor.reachable && compositor.seat)) continue;
    if (!c.drivers.empty()) c.drivers += ',';
    c.drivers += name;
  }
  if (c.drivers.empty()) c.error = seatless ? kNoSeat : NoDisplayText(env);
  return c;
}

std::string NoDisplayText(const DriverEnvironment& env) {
  const std::string &x = env.display, &wl = env.wayland_display;
  if (x.empty() && wl.empty())
    return "no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string why;
  if (!x.empty()) why = "the X display " + x + " does not answer";
  if (!wl.empty())
    why += (why.empty() ? "" : ", and ") + std::string("the Wayland display ") + wl +
           " does not answer";
  return "no graphical display found (" + why + ")";
}

std::string VideoStartError(const DriverEnvironment& env, const std::string& sdl_error) {
  static constexpr std::string_view kNotAvailable = " not available";
  if (sdl_error == "No available video device" ||
      std::string_view(sdl_error).ends_with(kNotAvailable))
    return NoDisplayText(env);
  if (sdl_error.empty()) return "cannot start SDL's video (SDL gives no reason)";
  return "cannot start SDL's video: " + sdl_error;
}

bool IsHeadlessDriver(const char* name) {
  return name == nullptr || std::strcmp(name, "offscreen") == 0 ||
         std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0;
}

bool WatchesXDisplay(const DriverEnvironment& env, const DriverChoice& choice) {
  return !env.display.empty() &&
         (!choice.user_list || choice.drivers.find("x11") != std::string::npos);
}

}  // namespace tw::sdl
