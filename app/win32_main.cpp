// The program: open the desktop with the window's settings, then hand over
// to the window's start-up, which runs the frame loop until it is unloaded.
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/win32/display_guard.h"
#include "platform/win32/win32_backend.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  // The program reads no command line; only its own display guard, a
  // second copy that it starts, is told what to guard there.
  int status = 0;
  if (tw::win32::RunDisplayGuard(argc, argv, &status)) return status;
  std::string error;
  std::unique_ptr<tw::Backend> backend =
      tw::win32::Win32Backend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
