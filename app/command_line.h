// What the program's command line asks for. No argument runs the demo;
// --help and --version print their text and end the program before the
// desktop is opened, so they work without a display and leave it as it is;
// anything else is a one-line error.
#pragma once

#include <string>
#include <string_view>

namespace tw {

enum class CommandAction { kRun, kHelp, kVersion, kError };

struct Command {
  CommandAction action = CommandAction::kRun;
  // The usage or the version for the standard output (ending in a newline),
  // or the error line for the standard error (without one); empty to run.
  std::string text;
};

// The exit status of a command line that is not the program's.
constexpr int kUsageStatus = 2;

// `manual` is the usage's last line: where the manual is on this desktop.
Command ReadCommandLine(int argc, const char* const* argv, std::string_view manual);

}  // namespace tw
