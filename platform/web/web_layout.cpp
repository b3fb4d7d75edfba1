#include "platform/web/web_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"

namespace tw::web {
namespace {

// The device pixel a CSS position falls in, within the 32-bit range.
int64_t DevicePixelAt(double css, double ratio) {
  const double v = std::floor(css * ratio);
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The nearest offset at or before x0 (at most 63 device pixels before) that
// the page can give exactly: browsers keep CSS lengths in 1/64 of a CSS
// pixel, so x0 / ratio must be a whole number of those, or the picture lands
// a device pixel off and its blocks come out uneven (at a ratio of 3, an
// offset of 626 device pixels is 208.65625 CSS pixels, painted from 625).
int32_t ExactOffset(int32_t x0, double ratio) {
  for (int32_t v = x0; v >= 0 && v > x0 - 64; --v) {
    const double units = v * 64.0 / ratio;
    if (std::abs(units - std::round(units)) < 1e-6) return v;
  }
  return x0;
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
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
  l.frame_w = std::max(frame_w, 1);
  l.frame_h = std::max(frame_h, 1);
  const int64_t sw = std::max(DevicePixels(css_w, l.ratio), 1);
  const int64_t sh = std::max(DevicePixels(css_h, l.ratio), 1);
  const int64_t fw = l.frame_w, fh = l.frame_h;
  // The width limits when sw / fw <= sh / fh.
  const bool width_limits = sw * fh <= sh * fw;
  const int64_t k = std::min(sw / fw, sh / fh);
  const bool whole = k >= 1 && (width_limits ? fw * k * 5 >= sw * 4 : fh * k * 5 >= sh * 4);
  int64_t w, h;
  if (whole) {
    w = fw * k;
    h = fh * k;
    l.scale = static_cast<int32_t>(k);
  } else if (width_limits) {
    w = sw;
    h = std::max<int64_t>(sw * fh / fw, 1);
  } else {
    h = sh;
    w = std::max<int64_t>(sh * fw / fh, 1);
  }
  l.width = static_cast<int32_t>(w);
  l.height = static_cast<int32_t>(h);
  l.x0 = ExactOffset(static_cast<int32_t>((sw - w) / 2), l.ratio);
  l.y0 = ExactOffset(static_cast<int32_t>((sh - h) / 2), l.ratio);
  return l;
}

Point PointerToFrame(const StageLayout& l, double css_x, double css_y) {
  const int64_t dx = DevicePixelAt(css_x, l.ratio) - l.x0;
  const int64_t dy = DevicePixelAt(css_y, l.ratio) - l.y0;
  // The frame pixel the browser shows there: nearest-neighbour scaling
  // takes the one under the device pixel's centre. For a whole factor, that
  // is (device - x0) / scale rounded down.
  return Point{Clamp32(FloorDiv((2 * dx + 1) * l.frame_w, 2 * int64_t{std::max(l.width, 1)})),
               Clamp32(FloorDiv((2 * dy + 1) * l.frame_h, 2 * int64_t{std::max(l.height, 1)}))};
}

CssBox CanvasBox(const StageLayout& l) {
  return CssBox{l.x0 / l.ratio, l.y0 / l.ratio, l.width / l.ratio, l.height / l.ratio};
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
