// The program's life after the desktop has been opened: the window's
// start-up and frame loop, or a one-line report when it could not start.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace tw {

// `backend` is the opened desktop, or null with `open_error` saying why.
// Returns the exit status when the program cannot run; otherwise the
// process ends inside the window's Unload and this never returns.
int RunProgram(std::unique_ptr<Backend> backend, const std::string& open_error);

}  // namespace tw
