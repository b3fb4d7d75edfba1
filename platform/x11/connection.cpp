#include "platform/x11/connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::x11 {
namespace {

// Made before it is needed: the handler only writes it.
char g_line[256];
size_t g_length = 0;

extern "C" int OnLostServer(Display*) {
  [[maybe_unused]] const ssize_t n = write(2, g_line, g_length);
  // Nothing can be put back on a server that has gone, and nothing more of
  // the process may run on a broken connection.
  _exit(1);
}

}  // namespace

void ExitOnLostServer() {
  const char* name = std::getenv("DISPLAY");
  const int n =
      std::snprintf(g_line, sizeof g_line, "tarnwick: lost the connection to the X display %s\n",
                    name != nullptr ? name : "");
  g_length = n > 0 ? std::min(static_cast<size_t>(n), sizeof g_line - 1) : 0;
  XSetIOErrorHandler(OnLostServer);
}

void AskFullScreen(Display* d, Window window, bool mapped) {
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  if (!mapped) {
    XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
  } else {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    e.xclient.data.l[1] = static_cast<long>(fullscreen);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
  }
  XFlush(d);
}

}  // namespace tw::x11
