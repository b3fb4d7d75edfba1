// The display guard on Windows: a second copy of the program that waits for
// this process to end and then applies the guard's rule of
// platform/guard_decision.h: the desktop's mode is put back if the display is
// still at the program's, with one line on stderr. It watches the monitor
// the program switched and puts back its whole mode, refresh included. The system drops a
// full-screen program's mode by itself when the process ends; Wine does not
// when the process is killed from outside (SIGTERM, SIGHUP, SIGKILL of its
// Unix process), and the guard covers that.
#pragma once

#include <string>

#include "platform/backend.h"

namespace tw::win32 {

// Starts the guard once per process, for a switch of the monitor `device`
// ("\\.\DISPLAY2"; empty: the primary) from the mode `desktop` (its size,
// colour depth and refresh, all put back) to set_w x set_h. False when it
// could not be started.
bool StartDisplayGuard(const std::string& device, const DevMode& desktop, int set_w, int set_h);

// In the second copy: when the command line is the guard's, does its work
// and returns true with the exit status in `status`; false otherwise.
bool RunDisplayGuard(int argc, char** argv, int* status);

}  // namespace tw::win32
