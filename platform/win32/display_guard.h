// The display guard on Windows: a second copy of the program that waits for
// this process to end and then applies the guard's rule of
// display/guard_decision.h: the desktop's mode is put back if the display is
// still at the program's, with one line on stderr. The system drops a
// full-screen program's mode by itself when the process ends; Wine does not
// when the process is killed from outside (SIGTERM, SIGHUP, SIGKILL of its
// Unix process), and the guard covers that.
#pragma once

namespace tw::win32 {

// Starts the guard once per process, for a switch from desktop_w x
// desktop_h to set_w x set_h. False when it could not be started.
bool StartDisplayGuard(int desktop_w, int desktop_h, int set_w, int set_h);

// In the second copy: when the command line is the guard's, does its work
// and returns true with the exit status in `status`; false otherwise.
bool RunDisplayGuard(int argc, char** argv, int* status);

}  // namespace tw::win32
