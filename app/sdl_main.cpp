// The program: open the desktop with the window's settings, then hand over
// to the window's start-up, which runs the frame loop until it is unloaded.
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/sdl/sdl_backend.h"
#include "window/form1.h"

int main() {
  std::string error;
  std::unique_ptr<tw::Backend> backend = tw::sdl::SdlBackend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
