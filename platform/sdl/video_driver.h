// Which of SDL's video drivers the program lets SDL try, decided from the
// environment, SDL's own list and what a Wayland compositor said of itself;
// no call to SDL or to the system, so the tests can lay out every case.
//
// With no display reachable SDL would fall back to a driver that draws
// nowhere, and the program would run unseen; only a user who names such a
// driver in SDL_VIDEODRIVER gets it. Otherwise SDL may try, in its own order,
// only the drivers that show something. A Wayland compositor is asked first
// whether it has an input seat: SDL's own start-up crashes without one, and a
// program that cannot be clicked cannot be ended.
#pragma once

#include <string>
#include <vector>

#include "platform/wayland/probe.h"

namespace tw::sdl {

// What the choice reads of the process's environment; an unset variable is
// an empty text, as is one set to nothing.
struct DriverEnvironment {
  std::string sdl_videodriver;  // SDL_VIDEODRIVER: the user's own list, if any
  std::string display;          // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string xdg_runtime_dir;  // XDG_RUNTIME_DIR
};

// Whether to ask the Wayland compositor about its seat before choosing: the
// user's list names Wayland or, without a list, a compositor might be
// reachable. Elsewhere the choice takes an unanswered probe.
bool WantsWaylandProbe(const DriverEnvironment& env);

struct DriverChoice {
  // Not empty when SDL is not to start at all: why, in one line.
  std::string error;
  // The drivers SDL may try, separated by commas, in SDL's order.
  std::string drivers;
  // `drivers` is the user's SDL_VIDEODRIVER, less its Wayland entry where
  // the compositor has no seat: it may name a driver that shows nothing.
  bool user_list = false;
};

// `sdl_drivers` are SDL's drivers in its order (SDL_GetVideoDriver);
// `compositor` is the probe's answer, or an unanswered probe where
// WantsWaylandProbe said no.
DriverChoice ChooseVideoDriver(const DriverEnvironment& env,
                               const std::vector<std::string>& sdl_drivers,
                               const wayland::Probe& compositor);

// Why no display could be opened, in plain words: the one line when no
// driver is left to try, when none of those SDL tried reaches its display,
// or when SDL started one that shows nothing that the user did not name.
std::string NoDisplayText(const DriverEnvironment& env);

// The one line when SDL's video does not start, from what SDL said
// (SDL_GetError): where no driver SDL tried could reach its display (SDL
// says "<drivers> not available" or "No available video device"),
// NoDisplayText; where SDL failed for any other reason, SDL's own words.
std::string VideoStartError(const DriverEnvironment& env, const std::string& sdl_error);

// SDL's stand-ins for a display: they start without one and show nothing.
// A null name (no driver) counts as one.
bool IsHeadlessDriver(const char* name);

// Whether a guardian is to watch the X display's mode: DISPLAY names one and
// SDL may start on its X11 driver.
bool WatchesXDisplay(const DriverEnvironment& env, const DriverChoice& choice);

}  // namespace tw::sdl
