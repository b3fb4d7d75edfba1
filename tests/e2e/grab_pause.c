// Loaded into the program with LD_PRELOAD by run_e2e.py: stops the process
// (SIGSTOP) at its first XGrabServer, just before the grab is taken, so that
// a test can change the monitor layout at that point, where another client's
// change would otherwise land at random, and then continue it (SIGCONT).
// Only the process it was loaded into stops: a child forked from it (the
// guardian) grabs as usual.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

static pid_t g_owner;
static int g_stopped;

__attribute__((constructor)) static void RememberOwner(void) { g_owner = getpid(); }

int XGrabServer(Display* d) {
  int (*real)(Display*) = (int (*)(Display*))dlsym(RTLD_NEXT, "XGrabServer");
  if (!g_stopped && getpid() == g_owner) {
    g_stopped = 1;
    raise(SIGSTOP);
  }
  return real != NULL ? real(d) : 0;
}
