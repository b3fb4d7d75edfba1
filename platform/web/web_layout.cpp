#include "platform/web/web_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"

namespace tw::web {
namespace {

// The device pixel a CSS position falls in, within the 32-bit range.
int32_t DevicePixelAt(double css, double ratio) {
  const double v = std::floor(css * ratio);
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

int32_t DevicePixels(double css, double ratio) {
  const double v = std::round(css * ratio);
  if (!(v > 0)) return 0;
  return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

StageLayout LayOut(double css_w, double css_h, double ratio, int32_t frame_w, int32_t frame_h) {
  StageLayout l;
  // A browser without the ratio, or with a nonsensical one, is taken at 1.
  l.ratio = (std::isfinite(ratio) && ratio > 0) ? ratio : 1.0;
  l.g = FitFrame(DevicePixels(css_w, l.ratio), DevicePixels(css_h, l.ratio), frame_w, frame_h);
  return l;
}

Point PointerToFrame(const StageLayout& l, double css_x, double css_y) {
  return WindowToFrame(l.g, Point{DevicePixelAt(css_x, l.ratio), DevicePixelAt(css_y, l.ratio)});
}

CssBox CanvasBox(const StageLayout& l) {
  const PresentGeometry& g = l.g;
  return CssBox{g.x0 / l.ratio, g.y0 / l.ratio, static_cast<double>(g.frame_w) * g.scale / l.ratio,
                static_cast<double>(g.frame_h) * g.scale / l.ratio};
}

int16_t ButtonCode(int dom_button) {
  switch (dom_button) {
    case 0: return kLeftButton;
    case 1: return kMiddleButton;
    case 2: return kRightButton;
    case 3: return kExtraButton1;
    case 4: return kExtraButton2;
    default: return kOtherButton;
  }
}

}  // namespace tw::web
