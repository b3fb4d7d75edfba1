// The program: read the command line, open the desktop with the window's
// settings, then hand over to the window's start-up, which runs the frame
// loop until it is unloaded.
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/win32/display_guard.h"
#include "platform/win32/show_text.h"
#include "platform/win32/win32_backend.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  // The program's own display guard, a second copy that it starts, is told
  // on its command line what to guard; no one else's command line is that.
  int status = 0;
  if (tw::win32::RunDisplayGuard(argc, argv, &status)) return status;
  const tw::Command command =
      tw::ReadCommandLine(argc, argv, "More in README.txt, beside tarnwick.exe.");
  switch (command.action) {
    case tw::CommandAction::kRun: break;
    case tw::CommandAction::kError:
      tw::win32::ShowText(command.text + "\n", /*error=*/true);
      return tw::kUsageStatus;
    case tw::CommandAction::kHelp:
    case tw::CommandAction::kVersion: tw::win32::ShowText(command.text, /*error=*/false); return 0;
  }
  std::string error;
  std::unique_ptr<tw::Backend> backend =
      tw::win32::Win32Backend::Open(tw::Form1::Settings(), &error);
  return tw::RunProgram(std::move(backend), error);
}
