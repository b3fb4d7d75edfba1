// The program: make the window, then hand over to its start-up, which runs
// the frame loop until the window is unloaded.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/win32/win32_backend.h"
#include "window/form1.h"

int main() {
  std::string error;
  std::unique_ptr<tw::Win32Backend> backend = tw::Win32Backend::Open(tw::Form1::Settings(), &error);
  if (!backend) {
    std::fprintf(stderr, "tarnwick: %s\n", error.c_str());
    return 1;
  }
  try {
    // Lives until the process ends inside Unload; never destroyed.
    std::unique_ptr<tw::Form1> form = std::make_unique<tw::Form1>(*backend);
    form->Load();
  } catch (const std::exception& e) {
    // Closing the backend puts a switched display back to the desktop's mode.
    std::fprintf(stderr, "tarnwick: %s\n", e.what());
    backend.reset();
    return 1;
  }
}
