#include "platform/win32/win32_backend.h"

#include <mmsystem.h>  // timeBeginPeriod

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "platform/win32/display_guard.h"
#include "raster/icon.h"

namespace tw::win32 {
namespace {

constexpr char kClassName[] = "TarnwickForm";

std::string LastError(const char* what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

// A monochrome pointer of the icon: transparent where its AND mask is set,
// otherwise black or white by the colour's brightness.
HCURSOR MakeCursor(HINSTANCE instance, const unsigned char* ico, unsigned long size,
                   std::string* error) {
  Icon icon;
  try {
    icon = ReadIcon(ico, size);
  } catch (const std::exception& e) {
    *error = std::string("cannot read the pointer image: ") + e.what();
    return nullptr;
  }
  const int row_bytes = (icon.width + 15) / 16 * 2;  // rows of whole WORDs
  std::vector<BYTE> and_plane(static_cast<size_t>(row_bytes) * icon.height, 0);
  std::vector<BYTE> xor_plane(and_plane.size(), 0);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const size_t i = static_cast<size_t>(y) * icon.width + x;
      const size_t byte = static_cast<size_t>(y) * row_bytes + x / 8;
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      const uint32_t c = static_cast<uint32_t>(icon.colour[i]);
      const uint32_t sum = (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
      if (icon.transparent[i]) {
        and_plane[byte] |= bit;
      } else if (sum >= 3 * 128) {
        xor_plane[byte] |= bit;
      }
    }
  }
  HCURSOR cursor =
      CreateCursor(instance, 0, 0, icon.width, icon.height, and_plane.data(), xor_plane.data());
  if (cursor == nullptr) *error = LastError("cannot make the pointer");
  return cursor;
}

}  // namespace

std::unique_ptr<Win32Backend> Win32Backend::Open(const WindowSpec& settings, std::string* error) {
  std::unique_ptr<Win32Backend> b(new Win32Backend);
  b->instance_ = GetModuleHandleA(nullptr);
  b->width_ = settings.width;
  b->height_ = settings.height;
  b->client_w_ = settings.width;
  b->client_h_ = settings.height;
  b->centred_ = settings.centred;
  POINT at{0, 0};
  ::GetCursorPos(&at);
  b->monitor_ = MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY);
  b->arrow_ = LoadCursor(nullptr, IDC_ARROW);
  if (settings.pointer_ico != nullptr) {
    b->cursor_ = MakeCursor(b->instance_, settings.pointer_ico, settings.pointer_ico_size, error);
    if (b->cursor_ == nullptr) return nullptr;
  }
  // COLORREF has the program's 0x00BBGGRR packing.
  b->back_brush_ = CreateSolidBrush(static_cast<COLORREF>(settings.back_color));

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC;  // one DC for the window's life, fetched once
  wc.lpfnWndProc = &Win32Backend::WindowProc;
  wc.hInstance = b->instance_;
  wc.hCursor = b->cursor_ != nullptr ? b->cursor_ : LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = b->back_brush_;
  // The program's icon (resource 1) in the taskbar and Alt+Tab; null, and
  // so the system's, in a build without the resource.
  wc.hIcon = LoadIconA(b->instance_, MAKEINTRESOURCEA(1));
  wc.lpszClassName = kClassName;
  if (RegisterClassExA(&wc) == 0) {
    *error = LastError("cannot register the window class");
    return nullptr;
  }

  // A popup window has no frame: its window rectangle is its client area.
  DWORD style = settings.borderless ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT r{0, 0, settings.width, settings.height};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  b->hwnd_ =
      CreateWindowExA(0, kClassName, settings.title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                      r.right - r.left, r.bottom - r.top, nullptr, nullptr, b->instance_, b.get());
  if (b->hwnd_ == nullptr) {
    *error = LastError("cannot create the window");
    return nullptr;
  }
  if (settings.centred) b->Centre();
  b->dc_ = GetDC(b->hwnd_);

  BITMAPINFOHEADER& h = b->dib_info_.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return b;
}

Win32Backend::~Win32Backend() {
  LowerTimer();
  // Only reached when the start-up fails: put a switched display back.
  if (mode_changed_) ::ChangeDisplaySettingsExA(Device(), nullptr, nullptr, 0, nullptr);
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  UnregisterClassA(kClassName, instance_);
  if (back_brush_ != nullptr) DeleteObject(back_brush_);
  if (cursor_ != nullptr) DestroyCursor(cursor_);
}

LRESULT CALLBACK Win32Backend::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->hwnd_ != hwnd) return DefWindowProcA(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT Win32Backend::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: {
      // Anywhere in the window counts, on the picture or on the black
      // around it.
      const Point at = WindowToFrame(Placement(), Point{static_cast<int16_t>(LOWORD(lparam)),
                                                        static_cast<int16_t>(HIWORD(lparam))});
      const int16_t shift = ShiftState(wparam, GetKeyState(VK_MENU) < 0);
      if (events_ != nullptr)
        events_->MouseDown(ButtonCode(message, wparam), shift, static_cast<float>(at.x),
                           static_cast<float>(at.y));
      return message == WM_XBUTTONDOWN ? TRUE : 0;
    }
    case WM_MOUSEMOVE:
      // Kept, so that the frame's read of the pointer is no call to the
      // system (under Wine GetCursorPos is a round trip to the X server).
      // It holds only while a leave notice is due: armed here, again after
      // each leave.
      pointer_.x = static_cast<int16_t>(LOWORD(lparam));
      pointer_.y = static_cast<int16_t>(HIWORD(lparam));
      if (!leave_armed_) {
        TRACKMOUSEEVENT t{};
        t.cbSize = sizeof t;
        t.dwFlags = TME_LEAVE;
        t.hwndTrack = hwnd_;
        leave_armed_ = TrackMouseEvent(&t) != FALSE;
      }
      pointer_known_ = leave_armed_;
      return 0;
    case WM_MOUSELEAVE:
      leave_armed_ = false;
      pointer_known_ = false;
      return 0;
    case WM_WINDOWPOSCHANGED:
      // The window moved under a pointer that may not: its client
      // position is the system's again until the next move.
      pointer_known_ = false;
      break;
    case WM_SIZE:
      client_w_ = LOWORD(lparam);
      client_h_ = HIWORD(lparam);
      break;
    case WM_SETCURSOR:
      // The blank pointer over the picture, the system's over the black
      // around it.
      if (LOWORD(lparam) == HTCLIENT && cursor_ != nullptr) {
        POINT pt;
        bool off = false;
        if (::GetCursorPos(&pt) && ScreenToClient(hwnd_, &pt)) {
          off = !Placement().Shows(Point{pt.x, pt.y});
        }
        SetCursor(off ? arrow_ : cursor_);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // The window is never destroyed by a close request: Unload ends the
      // process instead.
      if (events_ != nullptr) events_->Unload(0);
      return 0;
    case WM_QUERYENDSESSION:
      // The session may end: nothing to save, so it may.
      return TRUE;
    case WM_ENDSESSION:
      // The session ends: the process will be ended without its window
      // being closed, so put the display back now, through Unload.
      if (wparam && events_ != nullptr) events_->Unload(0);
      return 0;
    case WM_ERASEBKGND:
      // The back colour shows only until the first frame.
      if (presented_) return 1;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd_, &ps);
      if (presented_) {
        Blit();
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DISPLAYCHANGE:
      // Someone else's mode, or a monitor that came or went: the window
      // covers the program's monitor again.
      pointer_known_ = false;  // the new screen may have moved the pointer
      if (covering_)
        Cover();
      else if (centred_)
        Centre();
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd_, message, wparam, lparam);
}

RECT Win32Backend::MonitorRect() {
  monitor_info_ = MONITORINFOEXA{};
  monitor_info_.cbSize = sizeof monitor_info_;
  if (!GetMonitorInfoA(monitor_, &monitor_info_)) {
    // Gone (unplugged): the one the window is on now.
    monitor_ = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
    monitor_info_.cbSize = sizeof monitor_info_;
    if (!GetMonitorInfoA(monitor_, &monitor_info_))
      return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return monitor_info_.rcMonitor;
}

const char* Win32Backend::Device() {
  MonitorRect();
  return monitor_info_.szDevice[0] != '\0' ? monitor_info_.szDevice : nullptr;
}

void Win32Backend::Centre() {
  const RECT m = MonitorRect();
  RECT r;
  GetWindowRect(hwnd_, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const int x = m.left + (m.right - m.left - w) / 2;
  const int y = m.top + (m.bottom - m.top - h) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::Cover() {
  covering_ = true;
  const RECT m = MonitorRect();
  SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOACTIVATE);
  RECT c;
  if (GetClientRect(hwnd_, &c)) {
    client_w_ = c.right - c.left;
    client_h_ = c.bottom - c.top;
  }
  if (presented_) InvalidateRect(hwnd_, nullptr, FALSE);
}

PresentGeometry Win32Backend::Placement() const {
  return FitFrame(client_w_, client_h_, std::min(width_, kShownWidth),
                  std::min(height_, kShownHeight));
}

void Win32Backend::ShowWindow() {
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void Win32Backend::Blit() {
  const LONG w = dib_info_.bmiHeader.biWidth, h = -dib_info_.bmiHeader.biHeight;
  if (w <= 0 || h <= 0) return;
  SetDIBitsToDevice(dc_, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(h), dib_.data(), &dib_info_, DIB_RGB_COLORS);
}

bool Win32Backend::PlaceFrame(const Surface& frame) {
  const int w = std::min({width_, frame.Width(), kShownWidth});
  const int h = std::min({height_, frame.Height(), kShownHeight});
  if (w <= 0 || h <= 0 || client_w_ <= 0 || client_h_ <= 0) return false;
  // Rows written by the present's row writer (red and blue swapped a vector
  // at a time), the frame placed in the window as FitFrame says: scaled and
  // centred on black where the window covers a monitor larger than it. A
  // DIB section with BitBlt instead measures no faster under Wine than this
  // buffer and SetDIBitsToDevice (tarnwick-floor.exe).
  if (dib_info_.bmiHeader.biWidth != client_w_ || -dib_info_.bmiHeader.biHeight != client_h_) {
    dib_.assign(static_cast<size_t>(client_w_) * static_cast<size_t>(client_h_), 0);
    dib_info_.bmiHeader.biWidth = client_w_;
    dib_info_.bmiHeader.biHeight = -client_h_;  // top-down rows, like the surfaces
  }
  placed_ = FitFrame(client_w_, client_h_, w, h);
  return true;
}

void Win32Backend::Present(const Surface& frame) {
  if (!PlaceFrame(frame)) return;
  WriteWindowImage(frame, placed_, dib_.data(), static_cast<size_t>(client_w_) * 4,
                   PixelOrder::kXRGB, 0);
  presented_ = true;
  Blit();
}

// The same, with the buffer written a band of the frame's rows at a time
// as the loop draws them.
bool Win32Backend::StartPresent(const Surface& frame) {
  placed_ = PresentGeometry{};
  PlaceFrame(frame);
  return true;
}

void Win32Backend::PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) {
  if (placed_.window_w <= 0) return;  // nothing of the frame shows
  const WindowRows rows = WindowRowsOf(placed_, frame, row_begin, row_end);
  WriteWindowRows(frame, placed_, dib_.data(), static_cast<size_t>(client_w_) * 4,
                  PixelOrder::kXRGB, 0, rows.begin, rows.end);
}

void Win32Backend::FinishPresent(const Surface&) {
  if (placed_.window_w <= 0) return;
  presented_ = true;
  Blit();
}

void Win32Backend::UnloadWindow() {
  if (events_ != nullptr) events_->Unload(0);
}

void Win32Backend::EndProcess(int status) {
  LowerTimer();
  std::fflush(nullptr);
  std::exit(status);
}

bool Win32Backend::GetCursorPos(Point* p) {
  // In a window larger than the frame the position is read back through
  // the frame's scale and place, so the cursor stays under the pointer.
  POINT pt = pointer_;
  if (!pointer_known_) {
    if (!::GetCursorPos(&pt)) return false;
    ScreenToClient(hwnd_, &pt);
  }
  *p = WindowToFrame(Placement(), Point{pt.x, pt.y});
  return true;
}

double Win32Backend::SecondsSinceMidnight() {
  FILETIME utc, local;
  GetSystemTimePreciseAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME st;
  FileTimeToSystemTime(&local, &st);
  const uint64_t ticks = uint64_t{local.dwHighDateTime} << 32 | local.dwLowDateTime;
  const uint64_t sub_second = ticks % 10000000u;  // 100 ns units
  return st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond + static_cast<double>(sub_second) / 1e7;
}

void Win32Backend::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Also what ending the session becomes.
      if (events_ != nullptr) events_->Unload(0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void Win32Backend::SleepEx(uint32_t milliseconds, bool alertable) {
  // At the system's default timer resolution a 1 ms sleep lasts up to a
  // tick of 15.6 ms; the program asks for 1 ms ticks while it runs.
  if (!timer_raised_) timer_raised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  ::SleepEx(milliseconds, alertable ? TRUE : FALSE);
}

void Win32Backend::LowerTimer() {
  if (timer_raised_) timeEndPeriod(1);
  timer_raised_ = false;
}

int Win32Backend::EnumDisplaySettingsA(const char* device, uint32_t mode_number, DevMode* mode) {
  DEVMODEA dm{};
  dm.dmSize = sizeof(dm);
  // No device: the program's monitor.
  if (!::EnumDisplaySettingsA(device != nullptr ? device : Device(), mode_number, &dm)) return 0;
  *mode = FromDevModeA(dm);
  return 1;
}

int32_t Win32Backend::ChangeDisplaySettingsA(DevMode* mode, uint32_t flags) {
  DEVMODEA dm = ToDevModeA(*mode);
  // The program's monitor alone, named by its device.
  const char* monitor = Device();
  const std::string device = monitor != nullptr ? monitor : "";
  const char* name = device.empty() ? nullptr : device.c_str();
  // Leaving the desktop's size: first the guard that puts it back should
  // the process be ended from outside.
  DEVMODEA now{};
  now.dmSize = sizeof now;
  if ((mode->dmFields & DM_PELSWIDTH) && (mode->dmFields & DM_PELSHEIGHT) &&
      ::EnumDisplaySettingsA(name, ENUM_CURRENT_SETTINGS, &now) &&
      (now.dmPelsWidth != mode->dmPelsWidth || now.dmPelsHeight != mode->dmPelsHeight) &&
      !mode_changed_)
    StartDisplayGuard(device, FromDevModeA(now), static_cast<int>(mode->dmPelsWidth),
                      static_cast<int>(mode->dmPelsHeight));
  const LONG status = ::ChangeDisplaySettingsExA(name, &dm, nullptr, flags, nullptr);
  if (status == DISP_CHANGE_SUCCESSFUL) {
    mode_changed_ = true;
    pointer_known_ = false;  // the pointer may have been moved into the new screen
  }
  // The window covers the monitor from its top-left corner, at the new mode
  // or, where the switch was refused, at its own with the frame scaled into
  // it; the system's notice of the change may come later than the first
  // frame.
  Cover();
  return static_cast<int32_t>(status);
}

}  // namespace tw::win32
