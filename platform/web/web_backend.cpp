#include "platform/web/web_backend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "platform/present_rows.h"

// The page's side, in web_desktop.js.
extern "C" {
int tw_web_open(double* pointer_x, double* pointer_y);
void tw_web_show(int red, int green, int blue);
double tw_web_measure(double* css_width, double* css_height);
void tw_web_place(double left, double top, double width, double height);
void tw_web_present(const void* pixels, int width, int height);
int tw_web_fullscreen(int on);
double tw_web_seconds_since_midnight();
void tw_web_sleep(int milliseconds);
void tw_web_end(int status);
}

namespace tw::web {
namespace {

int16_t ShiftState(const EmscriptenMouseEvent& e) {
  return static_cast<int16_t>((e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0));
}

EM_BOOL OnDown(int, const EmscriptenMouseEvent* e, void* user) {
  static_cast<WebBackend*>(user)->OnMouseDown(e->button, static_cast<double>(e->clientX),
                                              static_cast<double>(e->clientY), ShiftState(*e));
  // Handled: no text selection, no middle-button scrolling.
  return EM_TRUE;
}

EM_BOOL OnMove(int, const EmscriptenMouseEvent* e, void* user) {
  static_cast<WebBackend*>(user)->OnMouseMove(static_cast<double>(e->clientX),
                                              static_cast<double>(e->clientY));
  return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Open(const WindowSpec& settings, std::string* error) {
  std::unique_ptr<WebBackend> b(new WebBackend);
  if (tw_web_open(&b->pointer_x_, &b->pointer_y_) == 0) {
    *error = "the page has no canvas to draw on";
    return nullptr;
  }
  b->back_color_ = settings.back_color;
  b->width_ = std::max(settings.width, 1);
  b->height_ = std::max(settings.height, 1);
  b->image_.assign(static_cast<size_t>(b->width_) * static_cast<size_t>(b->height_), 0);
  // On the document, not the canvas: the black around the picture counts
  // too, and the pointer is followed past the picture's edge.
  emscripten_set_mousedown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, b.get(), EM_TRUE, OnDown);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, b.get(), EM_TRUE, OnMove);
  return b;
}

WebBackend::~WebBackend() { emscripten_html5_remove_all_event_listeners(); }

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
  // Nothing of this run may be heard from again: its listeners go, and the
  // page is told that it has ended. tw_web_end does not come back.
  emscripten_html5_remove_all_event_listeners();
  presses_.clear();
  for (;;) tw_web_end(status);
}

bool WebBackend::GetCursorPos(Point* p) {
  if (!placed_) Place();
  *p = PointerToFrame(layout_, pointer_x_, pointer_y_);
  return true;
}

double WebBackend::SecondsSinceMidnight() { return tw_web_seconds_since_midnight(); }

void WebBackend::OnMouseDown(int dom_button, double css_x, double css_y, int16_t shift) {
  pointer_x_ = css_x;
  pointer_y_ = css_y;
  presses_.push_back(Press{ButtonCode(dom_button), shift, css_x, css_y});
}

void WebBackend::OnMouseMove(double css_x, double css_y) {
  pointer_x_ = css_x;
  pointer_y_ = css_y;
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
  tw_web_sleep(static_cast<int>(std::min<uint32_t>(milliseconds, 0x7FFFFFFF)));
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
