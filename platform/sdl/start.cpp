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

// SDL_Init(SDL_INIT_VIDEO) on the chosen drivers, tried one at a time in
// the choice's order through SDL_VIDEODRIVER, which is put back after. SDL
// 2.0.22 and later take the whole list, in that variable or its hint; the
// SDLs before it have no such hint (Ubuntu 22.04's is 2.0.20), and 2.0.14
// (Debian 11's) reads one name alone. This way every SDL starts the same.
bool StartSdl(const VideoStart& start) {
  bool started = false;
  const std::string& list = start.choice.drivers;
  std::string::size_type from = 0;
  while (!started && from < list.size()) {
    std::string::size_type comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(from, comma - from);
    from = comma + 1;
    if (name.empty()) continue;
    setenv("SDL_VIDEODRIVER", name.c_str(), 1);
    started = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (start.env.sdl_videodriver.empty())
    unsetenv("SDL_VIDEODRIVER");
  else
    setenv("SDL_VIDEODRIVER", start.env.sdl_videodriver.c_str(), 1);
  return started;
}

}  // namespace

VideoStart PrepareVideoStart() {
  SetStartHints();
  VideoStart s;
  s.env = ReadDriverEnvironment();
  s.choice =
      ChooseVideoDriver(s.env, SdlDriverNames(),
                        WantsWaylandProbe(s.env) ? wayland::ProbeCompositor() : wayland::Probe{});
  return s;
}

bool InitVideo(const VideoStart& start, std::string* error) {
  if (!StartSdl(start)) {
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
