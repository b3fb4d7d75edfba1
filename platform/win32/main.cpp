// The program: open the desktop with the window's settings, then hand over
// to the window's start-up, which runs the frame loop until it is unloaded.
#include <memory>
#include <string>

#include "platform/win32/win32_backend.h"
#include "window/form1.h"
#include "window/program.h"

int main() {
  std::string error;
  std::unique_ptr<tw::Backend> backend = tw::Win32Backend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
