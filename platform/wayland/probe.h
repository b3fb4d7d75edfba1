// What a Wayland compositor offers, asked before SDL's own Wayland start-up:
// SDL 2.26 crashes in SDL_Init on a compositor without an input seat, and a
// full-screen program without a pointer could not be ended by a click.
#pragma once

namespace tw::wayland {

struct Probe {
  bool reachable = false;  // a compositor answers at WAYLAND_DISPLAY (or wayland-0)
  bool seat = false;       // it offers an input seat
};

// Connects, reads the compositor's globals once, disconnects.
Probe ProbeCompositor();

// Whether the connection of a `wl_display*` has failed (the compositor went
// away or closed it for a protocol error).
bool ConnectionLost(void* wl_display);

}  // namespace tw::wayland
