// The program's own connection to the X server, which SDL opens.
#pragma once

namespace tw::x11 {

// From now on, a connection to the X server that breaks (the server went
// away) ends the process with one line on stderr and status 1, in place of
// Xlib's text. Call after SDL has opened its display.
void ExitOnLostServer();

}  // namespace tw::x11
