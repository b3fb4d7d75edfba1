// The mode switch that the SDL desktop makes itself, on X11 with RandR 1.2:
// the program's monitor alone is switched, and the way back puts back what
// the switch recorded (x11/monitors.h), under the guardian's rule; where it
// left a mode alone or could not put one back, it says so on stderr in the
// guardian's words. The window is SDL's; this moves it over the monitor
// after every change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sdl/mode_switch.h"
#include "platform/x11/guardian.h"
#include "platform/x11/layout.h"
#include "platform/x11/monitors.h"

struct SDL_Window;

namespace tw::sdl {

class RandrModes final : public ModeSwitch {
 public:
  // `window` and `guardian` outlive this.
  RandrModes(std::unique_ptr<x11::Monitors> monitors, SDL_Window* window, x11::Guardian* guardian);

  int Enumerate(uint32_t mode_number, DevMode* mode) override;
  std::optional<ModeSize> CurrentSize() override;
  // The size the monitor had at the first switch is the way back.
  bool IsDesktopSize(ModeSize size) override;
  int32_t Switch(ModeSize size) override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  // Should the monitor be off or gone, the one nearest the window's middle.
  void Cover() override;
  bool TakeChanges() override { return monitors_->TakeChanges(); }

 private:
  std::unique_ptr<x11::Monitors> monitors_;
  SDL_Window* window_;
  x11::Guardian* guardian_;
  std::vector<x11::ModeInfo> modes_;      // the monitor's modes, as listed at mode number 0
  std::optional<ModeSize> desktop_size_;  // its size at the first switch
  ModeSize set_;                          // the size it was last switched to
  bool switch_again_ = false;             // a stop put the desktop back
};

}  // namespace tw::sdl
