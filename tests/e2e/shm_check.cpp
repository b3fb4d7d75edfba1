// tarnwick-shm-check: the X11 shared-memory present against a real server.
//
//   tarnwick-shm-check --display NAME --expect shm|none
//
// Makes a plain window on the display and, with --expect shm, presents
// frames through ShmPresent at several window sizes (the program's own, a
// larger one the frame is centred in, one it is scaled x2 into, a smaller
// one), reading the window back after each and comparing it with the image
// WriteWindowImage makes; then many frames in a row, which must go through
// without a wait for each, the last one shown. With --expect none the
// present must refuse the display, naming MIT-SHM. A name that reaches the
// server over the network is refused either way. One line per check; exit
// 0 when all pass, 1 otherwise, 2 on bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "platform/x11/shm_present.h"
#include "raster/surface.h"

namespace {

int g_failed = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++g_failed;
}

void Paint(tw::Surface& f, uint32_t seed) {
  for (int y = 0; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x)
      f.SetPixel(
          x, y,
          (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^ seed) &
              0xFFFFFFu);
}

// Pixels of the window that differ from what the present should have put.
long Differences(Display* d, Window w, const tw::Surface& frame, int ww, int wh) {
  const tw::PresentGeometry g = tw::FitFrame(ww, wh, 640, 480);
  std::vector<uint32_t> want(static_cast<size_t>(ww) * wh);
  tw::WriteWindowImage(frame, g, want.data(), static_cast<size_t>(ww) * 4, tw::PixelOrder::kXRGB,
                       0);
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(ww), static_cast<unsigned>(wh),
                          AllPlanes, ZPixmap);
  if (img == nullptr) return -1;
  long wrong = 0;
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x)
      wrong += (XGetPixel(img, x, y) & 0xFFFFFFu) != want[static_cast<size_t>(y) * ww + x];
  XDestroyImage(img);
  return wrong;
}

void Resize(Display* d, Window w, int ww, int wh) {
  XResizeWindow(d, w, static_cast<unsigned>(ww), static_cast<unsigned>(wh));
  XSync(d, False);
}

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "tarnwick-shm-check: %s; usage: tarnwick-shm-check --display NAME "
               "--expect shm|none\n",
               why);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string name, expect;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc)
      name = argv[++i];
    else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc)
      expect = argv[++i];
    else
      Usage((std::string("unknown argument ") + argv[i]).c_str());
  }
  if (name.empty()) Usage("--display is missing");
  if (expect != "shm" && expect != "none") Usage("--expect wants shm or none");

  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) {
    std::fprintf(stderr, "tarnwick-shm-check: cannot open display %s\n", name.c_str());
    return 1;
  }
  XSetWindowAttributes wa{};
  wa.background_pixel = 0x808080;
  wa.event_mask = StructureNotifyMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &wa);
  XMapWindow(d, w);
  for (XEvent e;;) {
    XNextEvent(d, &e);
    if (e.type == MapNotify) break;
  }

  std::string why;
  // The server is local, but this name goes through TCP as a forwarded
  // display would.
  const std::string remote = "localhost" + name.substr(name.find(':'));
  const bool refused = tw::x11::ShmPresent::Open(remote.c_str(), w, &why) == nullptr;
  Check(refused && why.find("local socket") != std::string::npos,
        "a network display name is refused (" + why + ")");

  why.clear();
  auto p = tw::x11::ShmPresent::Open(name.c_str(), w, &why);
  if (p == nullptr) std::printf("  (refused: %s)\n", why.c_str());
  if (expect == "none") {
    Check(p == nullptr && why.find("MIT-SHM") != std::string::npos,
          "refused on a server without MIT-SHM (" + why + ")");
    XCloseDisplay(d);
    return g_failed ? 1 : 0;
  }
  Check(p != nullptr, "opens on a local server with MIT-SHM");
  if (p == nullptr) return 1;
  Check(p->Order() == tw::PixelOrder::kXRGB, "the window's order is 0xXXRRGGBB");

  tw::Surface frame(641, 481);
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{640, 480}, {1000, 700}, {1280, 960}, {300, 200}, {640, 480}};
  uint32_t seed = 1;
  for (const Size& s : sizes) {
    Resize(d, w, s.w, s.h);
    // A few frames, so both images have been put; the last one must show.
    bool presented = true;
    for (int i = 0; i < 3; ++i) {
      Paint(frame, seed++ * 0x01234567u);
      presented &= p->Present(frame, 640, 480, s.w, s.h);
    }
    Check(presented, "three frames presented");
    p->Wait();
    const long wrong = Differences(d, w, frame, s.w, s.h);
    Check(wrong == 0, std::to_string(s.w) + "x" + std::to_string(s.h) +
                          " window shows the frame (" + std::to_string(wrong) + " pixels differ)");
  }

  // Many frames back to back: the present goes at the server's pace, never
  // stuck on a completion that does not come.
  tw::Surface a(641, 481), b(641, 481);
  Paint(a, 0xA5A5A5u);
  Paint(b, 0x5A5A5Au);
  const auto t0 = std::chrono::steady_clock::now();
  bool all = true;
  for (int i = 0; i < 400; ++i) all &= p->Present(i % 2 ? b : a, 640, 480, 640, 480);
  p->Wait();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  Check(all, "400 frames in a row presented");
  std::printf("  (400 frames in %.0f ms)\n", ms);
  Check(Differences(d, w, b, 640, 480) == 0, "the last of them shows");

  p.reset();
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return g_failed ? 1 : 0;
}
