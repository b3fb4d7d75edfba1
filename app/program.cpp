#include "app/program.h"

#include <cstdio>
#include <exception>

#include "window/form1.h"

namespace tw {

int RunProgram(std::unique_ptr<Backend> backend, const std::string& open_error) {
  if (!backend) {
    std::fprintf(stderr, "tarnwick: %s\n", open_error.c_str());
    return 1;
  }
  try {
    // Lives until the process ends inside Unload; never destroyed.
    std::unique_ptr<Form1> form = std::make_unique<Form1>(*backend);
    form->Load();
  } catch (const std::exception& e) {
    // Closing the desktop puts a switched display back to the desktop's mode.
    std::fprintf(stderr, "tarnwick: %s\n", e.what());
    backend.reset();
    return 1;
  }
  return 0;
}

}  // namespace tw
