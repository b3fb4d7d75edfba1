#include "platform/x11/connection.h"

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

}  // namespace tw::x11
