// The monitor layout of an X display through RandR 1.2 or later: reading it
// whole, the modes a monitor can take, and bringing the server to a layout.
// Used by the program (its own connection beside SDL's) and by the guardian.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/guard_decision.h"
#include "platform/x11/layout.h"

namespace tw::x11 {

// One connection's view of RandR. It asks for the screen's change notices
// and keeps Xlib's idea of the screen's size in step with them, so that a
// layout read here is the server's as it is now.
class Randr {
 public:
  // `d` stays the caller's and must outlive this.
  explicit Randr(Display* d);
  Randr(const Randr&) = delete;
  Randr& operator=(const Randr&) = delete;

  // Whether monitors' modes can be set here: RandR 1.2 or later, and not
  // Xwayland, whose modes only scale a full-screen window. `why` says why not.
  bool CanSetModes(std::string* why) const;

  // Runs the waiting notices; true when one of them said the screen, a
  // CRTC or an output changed since the last call that returned true.
  bool TakeChanges();

  // The whole layout as the server has it now, panning included where the
  // server has RandR 1.3; none when it cannot be read.
  std::optional<ScreenLayout> Read();
  // The modes that every output of `crtc` lists.
  std::vector<ModeInfo> CrtcModes(uint32_t crtc);
  // The mode `mode` as the server lists it.
  std::optional<ModeInfo> Mode(uint32_t mode);
  // The smallest screen the server allows.
  void MinimumSize(int32_t* width, int32_t* height);
  // The size `crtc` shows now (its mode's, turned by its rotation, whatever
  // area it pans over), none when it is off or cannot be read: what the
  // guard's rule is asked about.
  std::optional<ScreenSize> ShownSize(uint32_t crtc);
  // The same in `layout`, read here.
  std::optional<ScreenSize> ShownSizeIn(const ScreenLayout& layout, uint32_t crtc);
  // The name of the first output of `crtc` ("DUMMY0", "VNC-0"), or "".
  std::string CrtcName(uint32_t crtc);

  // Brings the server to `target` in the steps of PlanLayout, with the
  // server grabbed so that no other client sees a layout half made. True
  // when every step was taken.
  bool Apply(const ScreenLayout& target);

  // Grabs the server, and lets it go once as many Ungrab() as Grab() have
  // been called. In between no other client's request runs, so a layout
  // read there is still the server's when a change made there is applied.
  void Grab();
  void Ungrab();

  // Puts back what a switch of CRTC `crtc` changed (PutBackLayout) under
  // the guards' rule, reading and changing in one grab: only if the CRTC
  // still shows `set`; a mode that someone else set is left alone. Returns
  // the rule's line (GuardDisplay) for a program that ended as `how`.
  std::string PutBack(const ProgramEnd& how, const SwitchRecord& record, uint32_t crtc,
                      ScreenSize desktop, ScreenSize set);

 private:
  void Drain();
  bool Steps(const ScreenLayout& now, const ScreenLayout& target);
  Display* d_;
  int event_base_ = 0, error_base_ = 0;
  bool has_randr_ = false;
  int major_ = 0, minor_ = 0;
  bool changed_ = false;
  int grabs_ = 0;
};

}  // namespace tw::x11
