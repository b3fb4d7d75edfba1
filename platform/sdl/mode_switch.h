// The display mode of the program's monitor, as the SDL desktop changes it:
// one interface, with one implementation that makes the switch itself
// through RandR (randr_modes.h) and one that leaves it to SDL (sdl_modes.h).
// The desktop picks one when it opens; the order of the steps around a
// switch and a stop (ChangeMode, StopAndContinue) is written once, here,
// over either.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/backend.h"

namespace tw::sdl {

struct ModeSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ModeSize&) const = default;
};

class ModeSwitch {
 public:
  virtual ~ModeSwitch() = default;

  // EnumDisplaySettingsA on the program's monitor: mode `mode_number` of
  // its list, or ENUM_CURRENT_SETTINGS for the mode it is in; 0 when there
  // is no such mode.
  virtual int Enumerate(uint32_t mode_number, DevMode* mode) = 0;
  // The monitor's size now, where it can be read.
  virtual std::optional<ModeSize> CurrentSize() = 0;
  // Whether a request for `size` is the way back to the desktop's mode.
  virtual bool IsDesktopSize(ModeSize size) = 0;
  // Switches the monitor to `size`; a DISP_CHANGE_ status. A refused switch
  // leaves the monitor as it was.
  virtual int32_t Switch(ModeSize size) = 0;
  // Puts the desktop's mode back and tells the guardian; nothing when it
  // is back already.
  virtual void Restore() = 0;
  // Around a stop (Ctrl+Z): the desktop back for as long as the process is
  // stopped, and the program's mode again once it is continued.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The window over the program's monitor as the monitor is now.
  virtual void Cover() = 0;
  // Whether someone else has changed the monitors since the last call.
  virtual bool TakeChanges() = 0;
};

// The size a ChangeDisplaySettingsA request asks for: its width and height
// where its fields name them, the monitor's own (or 0) where they do not.
ModeSize RequestedSize(const DevMode& mode, std::optional<ModeSize> now);

// ChangeDisplaySettingsA over `modes`: a request for the desktop's size puts
// it back; any other switches, and then, switched or refused, the window
// covers the monitor and the present scales the frame into it.
int32_t ChangeMode(ModeSwitch& modes, const DevMode& mode);

// The window's part in a stop.
class StoppingWindow {
 public:
  virtual void Hide() = 0;
  // Stops the process as SIGTSTP does; returns once it is continued.
  virtual void Stop() = 0;
  virtual void Show() = 0;

 protected:
  ~StoppingWindow() = default;
};

// Ctrl+Z: the desktop's mode back and the window out of the way before the
// process stops, so that the user sees the terminal to continue it; once
// continued, the program's mode again, the window shown and over its
// monitor.
void StopAndContinue(ModeSwitch& modes, StoppingWindow& window);

}  // namespace tw::sdl
