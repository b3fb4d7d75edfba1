// What the portable code needs of the desktop: the window, the pointer, the
// clock, the message pump, sleeping, the display mode and ending the process.
// One implementation per desktop lives under platform/ (SDL2, Win32); tests
// drive the portable code with a scripted fake.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

// Display mode record, in the field layout the mode calls fill and take.
struct DevMode {
  uint16_t dmSize = 0;
  uint16_t dmDriverExtra = 0;
  uint32_t dmFields = 0;
  uint32_t dmBitsPerPel = 0;
  uint32_t dmPelsWidth = 0;
  uint32_t dmPelsHeight = 0;
  uint32_t dmDisplayFlags = 0;
  uint32_t dmDisplayFrequency = 0;
};

constexpr uint32_t DM_BITSPERPEL = 0x00040000;
constexpr uint32_t DM_PELSWIDTH = 0x00080000;
constexpr uint32_t DM_PELSHEIGHT = 0x00100000;
constexpr uint32_t DM_DISPLAYFREQUENCY = 0x00400000;
// Mode number that reads the mode the display is in now.
constexpr uint32_t ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
// ChangeDisplaySettingsA's flag for a mode that lasts while the program runs:
// the system puts the desktop's back when the process ends, however it ends.
constexpr uint32_t CDS_FULLSCREEN = 0x00000004;
constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0;
constexpr int32_t DISP_CHANGE_FAILED = -1;
// The display has no mode of the asked size.
constexpr int32_t DISP_CHANGE_BADMODE = -2;

// Button codes of MouseDown, one bit a button: the three of the forms run
// time, then the extra buttons; never 1 for anything but the left one.
constexpr int16_t kLeftButton = 1;
constexpr int16_t kRightButton = 2;
constexpr int16_t kMiddleButton = 4;
constexpr int16_t kExtraButton1 = 8;   // the first extra button (back)
constexpr int16_t kExtraButton2 = 16;  // the second extra button (forward)
constexpr int16_t kOtherButton = 32;   // any further button a desktop reports

// How the desktop makes the program's window: hidden at first, `width` x
// `height` client pixels, shown in `back_color` until the first present, with
// the pointer image of the icon file `pointer_ico` over it.
struct WindowSpec {
  const char* title = "";
  int32_t width = 0;
  int32_t height = 0;
  bool borderless = false;
  bool centred = false;
  Colour back_color = 0;
  const unsigned char* pointer_ico = nullptr;
  unsigned long pointer_ico_size = 0;
};

// The window's event handlers, run only inside PumpMessages.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void MouseDown(int16_t button, int16_t shift, float x, float y) = 0;
  virtual void Unload(int16_t cancel) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Window: the handlers that PumpMessages runs, showing it, and the present
  // of the frame: the top-left 640 x 480 pixels of `frame` to the window at
  // (0, 0) in one transfer.
  virtual void SetHandlers(WindowEvents* events) = 0;
  virtual void ShowWindow() = 0;
  virtual void Present(const Surface& frame) = 0;
  // The same present taken while the frame is drawn, so that each band of
  // its rows goes into the window's image while it is still in the cache
  // rather than being read back once the frame is whole. StartPresent says
  // whether this desktop presents so now; if not, the caller draws the
  // frame and calls Present. If so, the caller hands over consecutive bands
  // of the frame's rows, from row 0 to its last, each once its pixels are
  // final (PresentRows), and then calls FinishPresent, which makes the one
  // transfer: the window shows what Present would have shown.
  virtual bool StartPresent(const Surface& frame) = 0;
  virtual void PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) = 0;
  virtual void FinishPresent(const Surface& frame) = 0;
  // Runs the window's Unload handler (the left button does this).
  virtual void UnloadWindow() = 0;
  // Ends the process at once with the given status; never returns.
  [[noreturn]] virtual void EndProcess(int status) = 0;

  // Pointer position in the window's client pixels.
  virtual bool GetCursorPos(Point* p) = 0;
  // Local time of day in seconds, with its fraction.
  virtual double SecondsSinceMidnight() = 0;
  // Runs the waiting window messages through the handlers, then returns.
  virtual void PumpMessages() = 0;
  virtual void SleepEx(uint32_t milliseconds, bool alertable) = 0;

  // Display modes: mode number 0, 1, ... fills `mode` and returns nonzero
  // while the display has such a mode; ENUM_CURRENT_SETTINGS reads the
  // current one. `device` null means the display the program runs on.
  virtual int EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) = 0;
  // Asks for the width and height (and whatever else dmFields names) of
  // `mode`; returns DISP_CHANGE_SUCCESSFUL or a failure code.
  virtual int32_t ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) = 0;
};

}  // namespace tw
