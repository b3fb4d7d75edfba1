// Loaded into the program with LD_PRELOAD by run_e2e.py: stops the process
// (SIGSTOP) at its first XGrabServer, just before the grab is taken, so that
// a test can change the monitor layout at that point, where another client's
// change would otherwise land at random, and then continue it (SIGCONT).
// With GRAB_PAUSE_AT=ungrab it stops instead just after its first
// XUngrabServer, once the server has let the grab go: the program has read
// the layout and decided its switch, and has not yet covered the monitor
// with its window. With GRAB_PAUSE_AT=map it stops before the window is
// first mapped (SDL's XMapRaised or XMapWindow): the window is placed over
// the monitor as the program last read it, and not yet shown. Only the process it was loaded into stops: a child forked
// from it (the guardian) grabs as usual.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static pid_t g_owner;
static int g_stopped;
static int g_after_ungrab;
static int g_before_map;

__attribute__((constructor)) static void RememberOwner(void) {
  g_owner = getpid();
  const char* at = getenv("GRAB_PAUSE_AT");
  g_after_ungrab = at != NULL && strcmp(at, "ungrab") == 0;
  g_before_map = at != NULL && strcmp(at, "map") == 0;
}

int XGrabServer(Display* d) {
  int (*real)(Display*) = (int (*)(Display*))dlsym(RTLD_NEXT, "XGrabServer");
  if (!g_after_ungrab && !g_before_map && !g_stopped && getpid() == g_owner) {
    g_stopped = 1;
    raise(SIGSTOP);
  }
  return real != NULL ? real(d) : 0;
}

int XUngrabServer(Display* d) {
  int (*real)(Display*) = (int (*)(Display*))dlsym(RTLD_NEXT, "XUngrabServer");
  const int r = real != NULL ? real(d) : 0;
  if (g_after_ungrab && !g_stopped && getpid() == g_owner) {
    g_stopped = 1;
    // The ungrab is only queued until it is sent: stopped with it queued,
    // the program would hold the server grabbed for as long as it stops.
    XSync(d, False);
    raise(SIGSTOP);
  }
  return r;
}

static void StopBeforeMap(void) {
  if (g_before_map && !g_stopped && getpid() == g_owner) {
    g_stopped = 1;
    raise(SIGSTOP);
  }
}

int XMapRaised(Display* d, Window w) {
  int (*real)(Display*, Window) = (int (*)(Display*, Window))dlsym(RTLD_NEXT, "XMapRaised");
  StopBeforeMap();
  return real != NULL ? real(d, w) : 0;
}

int XMapWindow(Display* d, Window w) {
  int (*real)(Display*, Window) = (int (*)(Display*, Window))dlsym(RTLD_NEXT, "XMapWindow");
  StopBeforeMap();
  return real != NULL ? real(d, w) : 0;
}
