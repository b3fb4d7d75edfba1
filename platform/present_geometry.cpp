/*
 * Computes a frame's whole-number scale and centring offset in a window, and maps window positions
 * back through those same numbers.
 */
#include "platform/present_geometry.h"

#include <algorithm>

namespace tw {
namespace {

// floor(a / b) for b > 0, in 64 bits so no pointer position overflows.
int64_t FloorDiv(int64_t a, int64_t b) {
  // Division truncates towards zero, so -1 / 2 gives 0; the correction makes it -1, outside the
  // frame.
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

PresentGeometry FitFrame(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h) {
  PresentGeometry g;
  g.window_w = std::max(window_w, 1);
  g.window_h = std::max(window_h, 1);
  g.frame_w = std::max(frame_w, 1);
  g.frame_h = std::max(frame_h, 1);
  // A 640x480 frame in a 1500x1000 window gets scale 2, x0 = 110, y0 = 20.
  g.scale = std::max(1, std::min(g.window_w / g.frame_w, g.window_h / g.frame_h));
  g.x0 = std::max(0, (g.window_w - g.frame_w * g.scale) / 2);
  g.y0 = std::max(0, (g.window_h - g.frame_h * g.scale) / 2);
  return g;
}

Point WindowToFrame(const PresentGeometry& g, Point window) {
  return {Clamp32(FloorDiv(int64_t{window.x} - g.x0, g.scale)),
          Clamp32(FloorDiv(int64_t{window.y} - g.y0, g.scale))};
}

}  // namespace tw
