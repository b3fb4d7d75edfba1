#include "platform/web/web_backend.h"

#include <emscripten/html5.h>

#include <algorithm>

#include "platform/present_rows.h"

// The page's side, in web_desktop.js.
extern "C" {
int tw_web_open(double* pointer_x, double* pointer_y,
                void (*on_pointer)(void* user, int phase, int kind, int id, int button, int shift,
                                   double x, double y, double ms),
                void* user);
void tw_web_close();
void tw_web_show(int red, int green, int blue);
double tw_web_measure(double* css_width, double* css_height);
void tw_web_place(double left, double top, double width, double height);
void tw_web_present(const void* pixels, int width, int height);
int tw_web_fullscreen(int on);
double tw_web_seconds_since_midnight();
int tw_web_sleep(int milliseconds);
void tw_web_end(int status);
}

namespace tw::web {
namespace {

void TakePointer(void* user, int phase, int kind, int id, int button, int shift, double x, double y,
                 double ms) {
  PointerEvent e;
  e.phase = static_cast<PointerPhase>(phase);
  e.kind = static_cast<PointerKind>(kind);
  e.id = id;
  e.button = button;
  e.css_x = x;
  e.css_y = y;
  e.ms = ms;
  static_cast<WebBackend*>(user)->OnPointer(e, static_cast<int16_t>(shift));
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Open(const WindowSpec& settings, std::string* error) {
  std::unique_ptr<WebBackend> b(new WebBackend);
  if (tw_web_open(&b->pointer_x_, &b->pointer_y_, TakePointer, b.get()) == 0) {
    *error = "the page has no canvas to draw on";
    return nullptr;
  }
  b->back_color_ = settings.back_color;
  b->width_ = std::max(settings.width, 1);
  b->height_ = std::max(settings.height, 1);
  b->image_.assign(static_cast<size_t>(b->width_) * static_cast<size_t>(b->height_), 0);
  b->seen_x_ = b->pointer_x_;
  b->seen_y_ = b->pointer_y_;
  return b;
}

WebBackend::~WebBackend() { tw_web_close(); }

void WebBackend::Place() {
  double w = 0, h = 0;
  const double ratio = tw_web_measure(&w, &h);
  const StageLayout l = LayOut(w, h, ratio, width_, height_);
  if (placed_ && l == layout_) return;
  layout_ = l;
  placed_ = true;
  const CssBox box = CanvasBox(l);
  tw_web_place(box.left, box.top, box.width, box.height);
}

void WebBackend::ShowWindow() {
  Place();
  const uint32_t c = static_cast<uint32_t>(back_color_);
  tw_web_show(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
              static_cast<int>(c >> 16 & 0xFF));
}

void WebBackend::Present(const Surface& frame) {
  // Only the frame composed at the start of an animation frame is painted;
  // the canvas keeps it until the next one. Writing the canvas more often
  // shows nothing more, and WebKit's compositor has been seen to fail on it.
  if (!painting_) return;
  painting_ = false;
  // Where the stage is now: the page may have gone full screen, left it,
  // been resized or zoomed since the last frame.
  Place();
  // The frame's pixels are already in the canvas's byte order (red, green,
  // blue); only their fourth byte, the canvas's alpha, must be made opaque.
  const int32_t w = std::min(width_, frame.Width()), h = std::min(height_, frame.Height());
  const PresentGeometry g = FitFrame(width_, height_, w, h);
  WriteWindowImage(frame, g, image_.data(), static_cast<size_t>(width_) * 4, PixelOrder::kXBGR,
                   0xFF000000u);
  tw_web_present(image_.data(), width_, height_);
}

void WebBackend::UnloadWindow() {
  if (events_ != nullptr) events_->Unload(0);
}

void WebBackend::EndProcess(int status) {
  // Nothing of this run may be heard from again: its listeners and its
  // frame clock go, and the page is told that it has ended. tw_web_end does
  // not come back.
  presses_.clear();
  for (;;) tw_web_end(status);
}

bool WebBackend::GetCursorPos(Point* p) {
  if (!placed_) Place();
  *p = PointerToFrame(layout_, pointer_x_, pointer_y_);
  return true;
}

double WebBackend::SecondsSinceMidnight() { return tw_web_seconds_since_midnight(); }

void WebBackend::OnPointer(const PointerEvent& e, int16_t shift) {
  const PointerOutcome o = input_.Take(e);
  if (o.moves) {
    seen_x_ = o.css_x;
    seen_y_ = o.css_y;
  }
  if (o.presses) presses_.push_back(Press{ButtonCode(o.button), shift, o.css_x, o.css_y});
}

void WebBackend::PumpMessages() {
  // Taken out first: a handler may end the run, which clears the queue.
  std::vector<Press> presses;
  presses.swap(presses_);
  for (const Press& press : presses) {
    const Point at = PointerToFrame(layout_, press.css_x, press.css_y);
    if (events_ != nullptr)
      events_->MouseDown(press.button, press.shift, static_cast<float>(at.x),
                         static_cast<float>(at.y));
  }
}

void WebBackend::SleepEx(uint32_t milliseconds, bool /*alertable*/) {
  painting_ = tw_web_sleep(static_cast<int>(std::min<uint32_t>(milliseconds, 0x7FFFFFFF))) != 0;
  // The pointer moves for the loop when a frame is to be painted: it is then
  // where the browser last saw it, and the frame painted is the one
  // composed just after the move, with the trail. Some browsers pass moves
  // on in the middle of a display frame; a position taken then would be two
  // frames old, without a trail, by the time of the paint.
  if (painting_) {
    pointer_x_ = seen_x_;
    pointer_y_ = seen_y_;
  }
}

int WebBackend::EnumDisplaySettingsA(const char* /*device*/, uint32_t mode_number, DevMode* mode) {
  // A page's display has the one mode it is in: the screen, in device pixels.
  if (mode_number != 0 && mode_number != ENUM_CURRENT_SETTINGS) return 0;
  int w = 0, h = 0;
  emscripten_get_screen_size(&w, &h);
  const double ratio = emscripten_get_device_pixel_ratio();
  DevMode d;
  d.dmSize = sizeof(DevMode);
  d.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  d.dmBitsPerPel = 32;
  d.dmPelsWidth = static_cast<uint32_t>(DevicePixels(w, ratio));
  d.dmPelsHeight = static_cast<uint32_t>(DevicePixels(h, ratio));
  *mode = d;
  return 1;
}

int32_t WebBackend::ChangeDisplaySettingsA(DevMode* mode, uint32_t /*flags*/) {
  // A page cannot change the display's mode. Asking for the mode the screen
  // is in means back to the page; any other size means full screen, where
  // the frame is scaled by a whole factor and centred on black. The browser
  // may refuse full screen (a frame without permission, no click before
  // it); the picture then stays in the page, laid out by the same rule.
  DevMode screen;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &screen);
  const uint32_t w = (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : screen.dmPelsWidth;
  const uint32_t h = (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : screen.dmPelsHeight;
  const bool page = w == screen.dmPelsWidth && h == screen.dmPelsHeight;
  return tw_web_fullscreen(page ? 0 : 1) != 0 ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

}  // namespace tw::web
