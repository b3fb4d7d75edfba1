// The program's own connection to the X server, which SDL opens.
#pragma once

#include <X11/Xlib.h>

namespace tw::x11 {

// From now on, a connection to the X server that breaks (the server went
// away) ends the process with one line on stderr and status 1, in place of
// Xlib's text. Call after SDL has opened its display.
void ExitOnLostServer();

// Asks the window manager, if there is one, to show `window` full screen on
// the monitor it is on (_NET_WM_STATE_FULLSCREEN): over panels and docks,
// and fitted again by the manager when the monitor changes. A window not yet
// mapped carries the request in its property; a mapped one sends it. Without
// a window manager nothing reads either, and the window keeps the place
// and size it is given.
void AskFullScreen(Display* d, Window window, bool mapped);

}  // namespace tw::x11
