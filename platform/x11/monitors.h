// The program's monitor on an X display whose monitors' modes RandR 1.2 can
// set: the switch of that monitor alone, and putting back what it changed.
//
// The switch reads the layout and changes it in one server grab. It changes
// one CRTC (its mode, and its panning, which it turns off) and the screen's
// size only as far as the monitors' new box needs, and records those as they
// were (the CRTC's mode, place, rotation, outputs and panning with its
// tracking area and borders; the screen's size), which it hands to the
// guardian. The way back puts them back exactly, under the guards' rule:
// only if the program's monitor still shows the mode the switch set. The
// other monitors and the primary output are the user's: whatever was done
// with them meanwhile stays.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/guard_decision.h"
#include "platform/x11/guardian.h"
#include "platform/x11/layout.h"
#include "platform/x11/randr.h"

namespace tw::x11 {

class Monitors {
 public:
  // A connection of its own to the X display `name`. Null, with the reason
  // in `why`, where the modes cannot be set this way (no RandR 1.2,
  // Xwayland) or no monitor is lit.
  static std::unique_ptr<Monitors> Open(const std::string& name, std::string* why);
  ~Monitors();
  Monitors(const Monitors&) = delete;
  Monitors& operator=(const Monitors&) = delete;

  // The program's monitor is the one under the pointer when this was
  // opened. Its output's name, for the notes.
  std::string Name();
  // Its rectangle on the screen now. Should it be off or gone (unplugged),
  // the program's monitor becomes the one at (near_x, near_y), the middle
  // of the program's window, or the primary.
  std::optional<Rect> Area(int32_t near_x, int32_t near_y);
  // Its mode now (width and height as shown, after rotation), and the
  // modes it can take.
  std::optional<ModeInfo> CurrentMode();
  std::vector<ModeInfo> Modes();

  // Records what it is to change, tells `guardian` it, then switches the
  // program's monitor to width x height (as shown) at the refresh nearest
  // its own. Returns DISP_CHANGE_SUCCESSFUL (also when it is at that size
  // already, and nothing is recorded), DISP_CHANGE_BADMODE when the monitor
  // has no such mode (nothing changed), DISP_CHANGE_FAILED when the server
  // refused (what was recorded is put back).
  int32_t Switch(uint32_t width, uint32_t height, Guardian* guardian);
  // A switch is recorded and not yet undone.
  bool Switched() const { return recorded_.has_value(); }
  // Puts back what the switch changed if the program's monitor still shows
  // the switch's mode, and leaves alone one that someone else set; then
  // tells the guardian that nothing is left to guard. Returns the line the
  // guardian would have said, for the program's own way back (GuardDisplay
  // with ProgramEnd::OwnWayBack()): empty when the restore worked, else
  // that the mode was left or could not be put back. Nothing, and an empty
  // line, without a switch.
  std::string Restore(Guardian* guardian);

  // Whether the server has said since the last call that the screen, a
  // CRTC or an output changed (another program set a mode, a monitor came
  // or went, or this one's own switch).
  bool TakeChanges() { return randr_->TakeChanges(); }

 private:
  Monitors() = default;
  int32_t SwitchGrabbed(uint32_t width, uint32_t height, Guardian* guardian);
  Display* d_ = nullptr;
  std::unique_ptr<Randr> randr_;
  uint32_t crtc_ = 0;                     // the program's monitor
  std::optional<SwitchRecord> recorded_;  // what the switch changed
  uint32_t switched_crtc_ = 0;            // the CRTC the recorded switch changed
  ScreenSize desktop_, set_;  // what the program's monitor showed before and after the switch
};

}  // namespace tw::x11
