// The program: read the command line, open the desktop with the window's
// settings, then hand over to the window's start-up, which runs the frame
// loop until it is unloaded.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/sdl/sdl_backend.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  const tw::Command command = tw::ReadCommandLine(argc, argv, "The manual: man 6 tarnwick");
  switch (command.action) {
    case tw::CommandAction::kRun: break;
    case tw::CommandAction::kError:
      std::fprintf(stderr, "%s\n", command.text.c_str());
      return tw::kUsageStatus;
    case tw::CommandAction::kHelp:
    case tw::CommandAction::kVersion:
      // Output that could not be written (a full disk, a closed pipe) is a
      // failure, not a usage shown.
      if (std::fputs(command.text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
      std::fprintf(stderr, "tarnwick: cannot write to the standard output: %s\n",
                   std::strerror(errno));
      return 1;
  }
  std::string error;
  std::unique_ptr<tw::Backend> backend = tw::sdl::SdlBackend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
