#include "platform/sdl/start.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wayland/probe.h"

namespace tw::sdl {
namespace {

// The environment the driver choice reads.
DriverEnvironment ReadDriverEnvironment() {
  const auto value = [](const char* var) -> std::string {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
  };
  return DriverEnvironment{value("SDL_VIDEODRIVER"), value("DISPLAY"), value("WAYLAND_DISPLAY"),
                           value("XDG_RUNTIME_DIR")};
}

// SDL's video drivers, in the order it tries them.
std::vector<std::string> SdlDriverNames() {
  std::vector<std::string> names;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (const char* name = SDL_GetVideoDriver(i)) names.emplace_back(name);
  return names;
}

// The hints, and the one environment variable, that hold whichever driver
// SDL starts.
void SetStartHints() {
  // A full-screen window on a display without a window manager sees its
  // focus come and go; it must not minimise itself for that.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window is borderless: no decorations to draw, so no decoration
  // library to load (and no lines of its own on stderr).
  SDL_SetHint("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0");
  // Wayland cannot change the output's mode; SDL would pretend to by having
  // the compositor stretch a 640x480 window by an uneven factor, which
  // blurs the hatch patterns. Full screen at the output's own size instead,
  // where the present scales by a whole factor like everywhere else.
  SDL_SetHint("SDL_VIDEO_WAYLAND_MODE_EMULATION", "0");
  // A session without a D-Bus session bus would have one started for SDL's
  // screen-saver call, left running after the program ends; the program
  // needs no bus of its own.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Hands the choice to SDL: the user's list back into SDL_VIDEODRIVER, which
// SDL reads before its hint, and the program's own list as the hint.
void UseDrivers(const DriverEnvironment& env, const DriverChoice& choice) {
  if (!choice.user_list)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, choice.drivers.c_str());
  else if (choice.drivers != env.sdl_videodriver)
    setenv("SDL_VIDEODRIVER", choice.drivers.c_str(), 1);
}

}  // namespace

VideoStart PrepareVideoStart() {
  SetStartHints();
  VideoStart s;
  s.env = ReadDriverEnvironment();
  s.choice =
      ChooseVideoDriver(s.env, SdlDriverNames(),
                        WantsWaylandProbe(s.env) ? wayland::ProbeCompositor() : wayland::Probe{});
  if (s.choice.error.empty()) UseDrivers(s.env, s.choice);
  return s;
}

bool InitVideo(const VideoStart& start, std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = VideoStartError(start.env, SDL_GetError());
    return false;
  }
  if (IsHeadlessDriver(SDL_GetCurrentVideoDriver()) && !start.choice.user_list) {
    *error = NoDisplayText(start.env);
    return false;
  }
  return true;
}

}  // namespace tw::sdl
