/*
 * Turns a watched program's end and three screen sizes into at most one action and one line of
 * text: GuardDisplay asks DecideGuard for the step, runs the caller's restore only for kRestore,
 * and words the outcome with DescribeEnd and SizeText.
 */
#include "platform/guard_decision.h"

#include <cstdio>

namespace tw {
namespace {

std::string SizeText(ScreenSize s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

}  // namespace

std::string DescribeEnd(const ProgramEnd& end) {
  switch (end.kind) {
    case ProgramEnd::Kind::kSignalled: return "ended by signal " + std::to_string(end.value);
    case ProgramEnd::Kind::kExited:
      if (end.value >= 0xC0000000u) {
        // "0x" and eight digits take 11 bytes with the terminator, so 16 hold any 32-bit status.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(end.value));
        return std::string("ended with status ") + code;
      }
      return "ended with status " + std::to_string(end.value);
    case ProgramEnd::Kind::kUnknown:
    case ProgramEnd::Kind::kOwnWayBack: break;
  }
  return "ended";
}

GuardStep DecideGuard(const std::optional<ScreenSize>& now, ScreenSize desktop, ScreenSize set) {
  // At the desktop's mode: the program died before its switch took effect
  // or after its own restore, or the system put the mode back itself.
  if (!now.has_value() || *now == desktop) return GuardStep::kNothing;
  // Here the screen is known to differ from the desktop: with desktop 1024x768 and set 640x480,
  // 800x600 gives kLeave.
  return *now == set ? GuardStep::kRestore : GuardStep::kLeave;
}

std::string GuardDisplay(const ProgramEnd& end, const std::optional<ScreenSize>& now,
                         ScreenSize desktop, ScreenSize set, const std::function<bool()>& restore) {
  const bool own = end.kind == ProgramEnd::Kind::kOwnWayBack;
  std::string what;
  switch (DecideGuard(now, desktop, set)) {
    case GuardStep::kNothing: return "";
    case GuardStep::kLeave:
      // kLeave arises only when `now` has a value, so it can be dereferenced untested.
      what = "display left at " + SizeText(*now) + ", which someone else set";
      break;
    case GuardStep::kRestore: {
      const bool back = restore();
      if (back && own) return "";
      what =
          (back ? "display restored to " : "display could not be restored to ") + SizeText(desktop);
      break;
    }
  }
  // The "; " belongs to DescribeEnd's arm, so it vanishes along with the ending.
  return "tarnwick: " + (own ? "" : DescribeEnd(end) + "; ") + what + "\n";
}

}  // namespace tw
