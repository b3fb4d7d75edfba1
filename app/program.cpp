#include "app/program.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "app/loop_meter.h"
#include "platform/verbose.h"
#include "window/form1.h"

namespace tw {

int RunProgram(std::unique_ptr<Backend> backend, const std::string& open_error) {
  if (!backend) {
    std::fprintf(stderr, "tarnwick: %s\n", open_error.c_str());
    return 1;
  }
  // Asked for the start-up's notes, the program also says at its end what
  // each phase of the frame loop cost.
  if (VerboseWanted()) backend = std::make_unique<LoopMeter>(std::move(backend));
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
