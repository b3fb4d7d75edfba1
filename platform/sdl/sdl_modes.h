// The mode switch left to SDL, where the SDL desktop cannot make it itself
// (Wayland, an X server without RandR 1.2): the window goes full screen at
// the display mode of the chosen size, and SDL puts the desktop's mode back
// when the window leaves full screen, is hidden or is closed. Where the
// display has no mode of that size the window covers the display at its
// own size instead.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/sdl/mode_switch.h"
#include "platform/x11/guardian.h"

struct SDL_Window;

namespace tw::sdl {

class SdlModes final : public ModeSwitch {
 public:
  // `window` and `guardian` outlive this. A `centred` window is centred on
  // its display again on the way back.
  SdlModes(SDL_Window* window, x11::Guardian* guardian, bool centred)
      : window_(window), guardian_(guardian), centred_(centred) {}

  int Enumerate(uint32_t mode_number, DevMode* mode) override;
  std::optional<ModeSize> CurrentSize() override;
  // SDL's desktop mode is the way back.
  bool IsDesktopSize(ModeSize size) override;
  int32_t Switch(ModeSize size) override;
  void Restore() override;
  // Nothing: SDL puts its mode back when the full-screen window is hidden,
  // and sets it again when the window is shown.
  void Suspend() override {}
  void Resume() override {}
  // A window already full screen, at a mode or at the desktop's size,
  // covers the display; any other goes full screen at the desktop's size.
  void Cover() override;
  // SDL follows the display's changes itself.
  bool TakeChanges() override { return false; }

 private:
  int DisplayIndex() const;
  SDL_Window* window_;
  x11::Guardian* guardian_;
  bool centred_;
};

}  // namespace tw::sdl
