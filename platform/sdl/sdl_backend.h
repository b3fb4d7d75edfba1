// The desktop through SDL2: the window, its pointer image, the present, the
// message pump, the pointer, the clock and the display mode.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/present_geometry.h"
#include "platform/x11/guardian.h"

struct SDL_Window;
struct SDL_Cursor;

namespace tw::x11 {
class ShmPresent;
}

namespace tw::sdl {

struct DriverEnvironment;
struct DriverChoice;

class SdlBackend : public Backend {
 public:
  // Starts SDL's video and makes the window of `settings`, hidden. Returns null
  // and fills `error` with a one-line cause (SDL cannot start, no display is
  // reachable, the window or its pointer cannot be made); nothing about the
  // display has been changed then.
  //
  // With TARNWICK_VERBOSE set (to anything but 0) the start-up says on
  // stderr what it chose, a line each: the video driver, whether the
  // guardian watches the X display and why not, and the present (the X11
  // shared-memory one or SDL's window surface, and why).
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
  // The jobs of Open after its hints and its choice of drivers, in their
  // order: the guardian, forked before SDL starts; SDL's video on the chosen
  // drivers; SDL's half of the present, which must be set before the window
  // is made; the window and its pointer.
  void StartGuardian(const DriverEnvironment& env, const DriverChoice& choice);
  bool StartVideo(const DriverEnvironment& env, const DriverChoice& choice, std::string* error);
  void PreparePresent();
  bool MakeWindow(const WindowSpec& settings, std::string* error);
  // The present's other half, at the first frame: the shared-memory present
  // where SDL runs the window on X11 and the server allows it, SDL's window
  // surface otherwise.
  void OpenShmPresent();
  // One line of the start-up's notes, when they are asked for.
  void Note(const std::string& text) const;
  int DisplayIndex() const;
  // Where a frame goes in the window as large as it is now.
  PresentGeometry Placement() const;
  // Full screen at the desktop's own size, where the mode cannot change.
  void CoverDesktop();
  // Ends the process with one line if the compositor has gone.
  void CheckConnection();
  // Fills the window with its back colour (before the first frame).
  void PaintBackColour();

  SDL_Window* window_ = nullptr;
  SDL_Cursor* cursor_ = nullptr;
  WindowEvents* events_ = nullptr;
  Colour back_color_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool centred_ = false;
  bool presented_ = false;  // a frame has reached the window
  bool x11_ = false;        // SDL runs on its X11 driver
  bool wayland_ = false;    // SDL runs on its Wayland driver
  x11::Guardian guardian_;  // puts the X display's mode back if the process dies
  // The X11 shared-memory present, tried at the first frame; null where the
  // window is not on a local X display with MIT-SHM, or once it has failed.
  std::unique_ptr<x11::ShmPresent> shm_;
  bool shm_tried_ = false;
  bool verbose_ = false;    // the start-up's notes go to stderr
  bool slack_set_ = false;  // the thread's timer slack is at its minimum
};

}  // namespace tw::sdl
