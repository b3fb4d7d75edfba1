// The desktop through Win32: the window, its pointer image, the present by
// the GDI, the message pump, the pointer, the clock and the display mode.
// The drawing itself stays on the program's own surfaces.
//
// The program's monitor is the one under the pointer at start: the window
// is centred on it, its mode is the one read and switched (its device
// named to the mode calls), and after a switch, a refused one, or any change
// of the screen the window covers that monitor, the frame scaled into it
// by FitFrame and the pointer read back through the same numbers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/present_geometry.h"
#include "platform/win32/win32_convert.h"

namespace tw::win32 {

class Win32Backend : public Backend {
 public:
  // Registers the window class and makes the window of `settings`, hidden.
  // Returns null and fills `error` with a one-line cause when the pointer
  // image or the window cannot be made; the display is unchanged then.
  static std::unique_ptr<Win32Backend> Open(const WindowSpec& settings, std::string* error);
  ~Win32Backend() override;

  void SetHandlers(WindowEvents* events) override { events_ = events; }
  void ShowWindow() override;
  void Present(const Surface& frame) override;
  bool StartPresent(const Surface& frame) override;
  void PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) override;
  void FinishPresent(const Surface& frame) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess(int status) override;

  bool GetCursorPos(Point* p) override;
  double SecondsSinceMidnight() override;
  void PumpMessages() override;
  void SleepEx(uint32_t milliseconds, bool alertable) override;

  int EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) override;
  int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) override;

 private:
  Win32Backend() = default;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  // Puts the window in the middle of the program's monitor as it is now.
  void Centre();
  // Makes the window cover the program's monitor as it is now.
  void Cover();
  // The program's monitor's rectangle on the virtual screen, and its
  // device name for the mode calls ("\\.\DISPLAY1"); read afresh.
  RECT MonitorRect();
  const char* Device();
  // Where a frame goes in the window as large as it is now.
  PresentGeometry Placement() const;
  // The last frame (or, before the first, nothing) to the window's DC.
  void Blit();
  // The buffer sized to the window and the frame's placement in it, for the
  // frame being presented; false when nothing of it shows.
  bool PlaceFrame(const Surface& frame);
  PresentGeometry placed_;
  // Gives the timer resolution back (timeEndPeriod), once.
  void LowerTimer();

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HCURSOR cursor_ = nullptr;
  HBRUSH back_brush_ = nullptr;
  WindowEvents* events_ = nullptr;
  int width_ = 0;  // the frame's size (WindowSpec)
  int height_ = 0;
  int client_w_ = 0;  // the window's client size now
  int client_h_ = 0;
  HMONITOR monitor_ = nullptr;  // the program's monitor
  MONITORINFOEXA monitor_info_{};
  bool covering_ = false;    // the window covers the monitor (after the first switch)
  HCURSOR arrow_ = nullptr;  // the system's pointer, over the black around the picture
  bool centred_ = false;
  bool presented_ = false;     // a frame has reached the window
  bool mode_changed_ = false;  // the display mode has been switched
  bool timer_raised_ = false;  // timeBeginPeriod(1) is in force
  // The pointer in client pixels from the last WM_MOUSEMOVE; GetCursorPos
  // returns it while known (a move seen, no leave, window and screen not
  // changed since) and asks the system otherwise.
  POINT pointer_{};
  bool pointer_known_ = false;
  bool leave_armed_ = false;  // TrackMouseEvent's WM_MOUSELEAVE is due
  // The frame in the DIB's pixel order, made once: presents reuse it.
  BITMAPINFO dib_info_{};
  std::vector<uint32_t> dib_;
};

}  // namespace tw::win32
