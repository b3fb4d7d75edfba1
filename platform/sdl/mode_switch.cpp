/*
 * Resolves a mode request to one size, which alone decides between restoring the desktop and
 * switching.
 */
#include "platform/sdl/mode_switch.h"

namespace tw::sdl {

ModeSize RequestedSize(const DevMode& mode, std::optional<ModeSize> now) {
  // With no readable size, a request naming only width 800 becomes 800 x 0.
  const ModeSize own = now.value_or(ModeSize{});
  return {(mode.dmFields & DM_PELSWIDTH) ? mode.dmPelsWidth : own.width,
          (mode.dmFields & DM_PELSHEIGHT) ? mode.dmPelsHeight : own.height};
}

int32_t ChangeMode(ModeSwitch& modes, const DevMode& mode) {
  const ModeSize size = RequestedSize(mode, modes.CurrentSize());
  if (modes.IsDesktopSize(size)) {
    modes.Restore();
    return DISP_CHANGE_SUCCESSFUL;
  }
  const int32_t status = modes.Switch(size);
  modes.Cover();
  return status;
}

void StopAndContinue(ModeSwitch& modes, StoppingWindow& window) {
  modes.Suspend();
  window.Hide();
  window.Stop();
  modes.Resume();
  window.Show();
  // Last, since the monitor's area is settled only after Resume.
  modes.Cover();
}

}  // namespace tw::sdl
