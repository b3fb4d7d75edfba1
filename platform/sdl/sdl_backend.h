// The desktop through SDL2: the window, its pointer image, the present, the
// message pump, the pointer and the clock. The display mode is a
// ModeSwitch's (mode_switch.h), which Open picks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/present_geometry.h"
#include "platform/x11/guardian.h"

struct SDL_Window;
struct SDL_Cursor;

namespace tw::x11 {
class Monitors;
class ShmPresent;
}  // namespace tw::x11

namespace tw::sdl {

struct DriverEnvironment;
struct DriverChoice;
struct VideoStart;
class ModeSwitch;

class SdlBackend : public Backend {
 public:
  // Starts SDL's video and makes the window of `settings`, hidden. Returns null
  // and fills `error` with a one-line cause (SDL cannot start, no display is
  // reachable, the window or its pointer cannot be made); nothing about the
  // display has been changed then.
  //
  // On X11 with RandR 1.2 the display mode is the program's own business:
  // the window goes on the monitor under the pointer, and that monitor alone
  // is switched (randr_modes.h); elsewhere SDL switches the mode
  // (sdl_modes.h).
  //
  // With TARNWICK_VERBOSE set (to anything but 0) the start-up says on
  // stderr what it chose, a line each: whether the guardian watches the X
  // display and why not, the video driver, who switches the mode (RandR on
  // which monitor, or SDL and why), and the present (the X11 shared-memory
  // one or SDL's window surface, and why).
  static std::unique_ptr<SdlBackend> Open(const WindowSpec& settings, std::string* error);
  ~SdlBackend() override;

  void SetHandlers(WindowEvents* events) override { events_ = events; }
  void ShowWindow() override;
  void Present(const Surface& frame) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess(int status) override;

  bool GetCursorPos(Point* p) override;
  double SecondsSinceMidnight() override;
  void PumpMessages() override;
  void SleepEx(uint32_t milliseconds, bool alertable) override;

  int EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) override;
  int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) override;

 private:
  SdlBackend() = default;
  // Puts the desktop's mode back and closes the window and SDL; what the
  // destructor and EndProcess both do.
  void Close();
  // The jobs of Open after its hints and its choice of drivers, in their
  // order: the guardian, forked before SDL starts; SDL's video on the chosen
  // drivers; the program's monitor through RandR, where the X server has
  // RandR 1.2; SDL's half of the present, which must be set before the
  // window is made; the window and its pointer. Open then makes the mode
  // switch, RandR's on that monitor or SDL's.
  void StartGuardian(const DriverEnvironment& env, const DriverChoice& choice);
  bool StartVideo(const VideoStart& start, std::string* error);
  // The program's monitor, or null where SDL is to switch the mode; the
  // window is centred on it.
  std::unique_ptr<x11::Monitors> OpenMonitors(const DriverEnvironment& env);
  void PreparePresent();
  bool MakeWindow(const WindowSpec& settings, x11::Monitors* monitors, std::string* error);
  // The present's other half, at the first frame: the shared-memory present
  // where SDL runs the window on X11 and the server allows it, SDL's window
  // surface otherwise.
  void OpenShmPresent();
  // One line of the start-up's notes, when they are asked for.
  void Note(const std::string& text) const;
  // Where a frame goes in the window as large as it is now.
  PresentGeometry Placement() const;
  // The system's arrow over the black around the picture, the blank
  // pointer over the picture.
  void ShowSystemPointer(bool show);
  // Ends the process with one line if the compositor has gone.
  void CheckConnection();
  // Fills the window with its back colour (before the first frame).
  void PaintBackColour();

  SDL_Window* window_ = nullptr;
  SDL_Cursor* cursor_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;  // the system's own pointer, for off the picture
  bool arrow_shown_ = false;
  WindowEvents* events_ = nullptr;
  Colour back_color_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool presented_ = false;  // a frame has reached the window
  bool x11_ = false;        // SDL runs on its X11 driver
  bool wayland_ = false;    // SDL runs on its Wayland driver
  x11::Guardian guardian_;  // puts the X display's mode back if the process dies
  // The display mode's switch, through RandR or SDL; made with the window.
  std::unique_ptr<ModeSwitch> modes_;
  // The X11 shared-memory present, tried at the first frame; null where the
  // window is not on a local X display with MIT-SHM, or once it has failed.
  std::unique_ptr<x11::ShmPresent> shm_;
  bool shm_tried_ = false;
  bool verbose_ = false;    // the start-up's notes go to stderr
  bool slack_set_ = false;  // the thread's timer slack is at its minimum
};

}  // namespace tw::sdl
