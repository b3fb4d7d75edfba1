// What a display guard does once the program it watches has ended without
// saying that the desktop's mode is back, and the one line it says about it.
// Each desktop has its own guard (a process beside the program on X11, a
// second copy of the program on Windows); they read the screen and put a mode
// back in their own calls, and take the rule and its words from here, so that
// every desktop decides alike and says the same.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tw {

// A display mode as the guards compare it: its size in pixels.
struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// How the watched program ended, as far as its guard can tell; or the
// program's own way back, as it ends the way the user asked (a left click,
// SIGTERM, a close request).
struct ProgramEnd {
  enum class Kind { kUnknown, kSignalled, kExited, kOwnWayBack };
  Kind kind = Kind::kUnknown;
  uint32_t value = 0;  // the signal's number or the exit status

  static ProgramEnd Signalled(int number) {
    return {Kind::kSignalled, static_cast<uint32_t>(number)};
  }
  static ProgramEnd Exited(uint32_t status) { return {Kind::kExited, status}; }
  static ProgramEnd OwnWayBack() { return {Kind::kOwnWayBack, 0}; }
};

// "ended", "ended by signal 9", "ended with status 3" ("ended" too for the
// program's own way back, whose lines leave it out); a status in the range
// of the system's error codes on Windows (0xC0000000 and up, an access
// violation say) is written as such a code is read: "ended with status
// 0xC0000005".
std::string DescribeEnd(const ProgramEnd& end);

enum class GuardStep {
  kNothing,  // the screen is at the desktop's mode, or cannot be read: nothing to do
  kLeave,    // at a mode someone else set meanwhile: leave it, and say so
  kRestore,  // still at the program's mode: put the desktop's back
};

// The rule: restore only if the screen is still at the mode the program set.
// `now` is the mode the screen is at now (none when it cannot be read),
// `desktop` the one it was at before the program's switch, `set` the one
// the program switched to. With several monitors the three are those of the
// monitor the program switched; what a restore puts back is the guard's.
GuardStep DecideGuard(const std::optional<ScreenSize>& now, ScreenSize desktop, ScreenSize set);

// Applies the rule: calls `restore` when it says so (which returns whether
// the desktop's mode is back) and returns the guard's line, "tarnwick: ...",
// newline and all, or an empty text when there is nothing to say:
//   tarnwick: ended by signal 9; display restored to 1024x768
//   tarnwick: ended by signal 9; display left at 800x600, which someone else set
//   tarnwick: ended by signal 9; display could not be restored to 1024x768
// The program's own way back (ProgramEnd::OwnWayBack()) says the same of
// the display without how the program ended, which the user knows, having
// asked for it; and a restore that worked, being what was asked, says
// nothing:
//   tarnwick: display left at 800x600, which someone else set
//   tarnwick: display could not be restored to 1024x768
std::string GuardDisplay(const ProgramEnd& end, const std::optional<ScreenSize>& now,
                         ScreenSize desktop, ScreenSize set, const std::function<bool()>& restore);

}  // namespace tw
