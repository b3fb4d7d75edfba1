// tarnwick-floor.exe: the fastest a frame loop can go on this Windows
// display, three ways, in interleaved rounds in one run on one 640 x 480
// popup window, with the timer at 1 ms resolution as the program has it:
//
//   limit       PeekMessage pump and SleepEx(1): the bound of the loop;
//   setdibits   the frame's rows swapped into a buffer, SetDIBitsToDevice;
//   dibsection  the rows swapped straight into a DIB section, BitBlt.
//
// Each round runs each loop for the same time, in an order that turns from
// round to round; it prints the frames per second and this thread's CPU
// time per frame, then the medians and their ratios.
//
//   tarnwick-floor.exe [--rounds N] [--seconds S]   (defaults 5 and 1)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Before <windows.h>, whose macros (SRCCOPY, ...) share names with them.
#include "bench/floor/rounds.h"
#include "bench/stats.h"
#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "raster/surface.h"

#include "platform/win32/windows_api.h"
// timeBeginPeriod; needs <windows.h> first.
#include <mmsystem.h>

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

double ThreadCpu() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  auto s = [](const FILETIME& f) {
    return static_cast<double>(uint64_t{f.dwHighDateTime} << 32 | f.dwLowDateTime) * 1e-7;
  };
  return s(kernel) + s(user);
}

bool g_quit = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE || msg == WM_LBUTTONDOWN) {
    g_quit = true;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  const tw::bench::FloorOptions opt = tw::bench::ReadFloorOptions(argc, argv, false);
  const long seconds = opt.seconds;

  const HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TarnwickFloor";
  RegisterClassExA(&wc);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND hwnd =
      CreateWindowExA(0, wc.lpszClassName, "Tarnwick floor", WS_POPUP | WS_VISIBLE, (sw - 640) / 2,
                      (sh - 480) / 2, 640, 480, nullptr, nullptr, inst, nullptr);
  if (hwnd == nullptr) {
    std::fprintf(stderr, "tarnwick-floor: cannot create the window (error %lu)\n", GetLastError());
    return 1;
  }
  HDC dc = GetDC(hwnd);
  timeBeginPeriod(1);

  tw::Surface frame(641, 481);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixel(x, y, static_cast<uint32_t>(x * 0x010203 + y * 0x030102) & 0xFFFFFFu);
  const tw::PresentGeometry g = tw::FitFrame(640, 480, 640, 480);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 640;
  bi.bmiHeader.biHeight = -480;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> buffer(640 * 480);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, section);

  tw::bench::FloorLoop loops[3] = {tw::bench::FloorLoop("limit"), tw::bench::FloorLoop("setdibits"),
                                   tw::bench::FloorLoop("dibsection")};
  auto run = [&](int which) {
    const double t0 = Now(), c0 = ThreadCpu();
    long frames = 0;
    while (!g_quit && Now() - t0 < static_cast<double>(seconds)) {
      if (which == 1) {
        tw::WriteWindowImage(frame, g, buffer.data(), 640 * 4, tw::PixelOrder::kXRGB, 0);
        SetDIBitsToDevice(dc, 0, 0, 640, 480, 0, 0, 0, 480, buffer.data(), &bi, DIB_RGB_COLORS);
      } else if (which == 2) {
        GdiFlush();  // the section is not being drawn on any more
        tw::WriteWindowImage(frame, g, bits, 640 * 4, tw::PixelOrder::kXRGB, 0);
        BitBlt(dc, 0, 0, 640, 480, mem, 0, 0, SRCCOPY);
      }
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      SleepEx(1, TRUE);
      ++frames;
    }
    tw::bench::FloorLoop& l = loops[which];
    l.fps.push_back(static_cast<double>(frames) / (Now() - t0));
    l.cpu_us.push_back((ThreadCpu() - c0) * 1e6 / static_cast<double>(std::max(frames, 1L)));
  };

  tw::bench::RunRounds(loops, opt.rounds, g_quit, run);
  tw::bench::PrintMedians(loops);
  const double limit = tw::bench::Median(loops[0].fps);
  if (limit > 0)
    std::printf("setdibits/limit %.2f  dibsection/limit %.2f  dibsection/setdibits %.2f\n",
                tw::bench::Median(loops[1].fps) / limit, tw::bench::Median(loops[2].fps) / limit,
                tw::bench::Median(loops[2].fps) / std::max(tw::bench::Median(loops[1].fps), 1.0));
  std::fflush(stdout);

  timeEndPeriod(1);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(section);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  return 0;
}
