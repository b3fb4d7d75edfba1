#include "app/command_line.h"

#include <sstream>

namespace tw {
namespace {

constexpr std::string_view kSynopsis = "usage: tarnwick [--help | --version]";

constexpr std::string_view kUsage =
    "Switches the display to 640x480 and draws a photograph waving in narrow\n"
    "strips, with a grey arrow cursor that leaves a motion-blurred trail, until\n"
    "it is told to stop; then it puts the display back as it was.\n"
    "  left mouse button        quits\n"
    "  any other mouse button   turns the trail off, or back on\n"
    "  closing the window       quits\n"
    "  the keyboard             does nothing\n"
    "  --help                   prints this and ends\n"
    "  --version                prints the version and ends\n";

// An argument as the error line shows it: on one line, with control
// characters (a newline, an escape sequence) as '?'.
std::string Shown(std::string_view arg) {
  std::string out;
  for (const char c : arg) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  return out;
}

}  // namespace

Command ReadCommandLine(int argc, const char* const* argv, std::string_view manual) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    return {CommandAction::kHelp,
            std::string(kSynopsis) + "\n" + std::string(kUsage) + std::string(manual) + "\n"};
  }
  if (argc == 2 && first == "--version") {
    return {CommandAction::kVersion, std::string("tarnwick ") + TW_VERSION + "\n"};
  }
  // The first argument that cannot stand where it is.
  const bool first_ok = first == "--help" || first == "--version";
  const std::string_view bad = first_ok ? std::string_view(argv[2]) : first;
  // Written through a stream, which takes each literal whole: a literal
  // joined with `+` is copied in overlapping pieces, which tools that read
  // a binary's strings take for misspellings.
  std::ostringstream line;
  line << "tarnwick: unexpected argument \"" << Shown(bad) << "\"; " << kSynopsis;
  return {CommandAction::kError, line.str()};
}

}  // namespace tw
