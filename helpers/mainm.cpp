#include "helpers/mainm.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "raster/font.h"

namespace tw {

float DegToRad(float a) {
  // The bits 0x404CA5DC134A154A, written as a hexadecimal literal, which is
  // exact and needs no std::bit_cast (missing from some standard libraries).
  constexpr double kDegreesPerRadian = 0x1.CA5DC134A154Ap+5;
  return static_cast<float>(static_cast<double>(a) / kDegreesPerRadian);
}

Colour ClampRGB(int32_t r, int32_t g, int32_t b) {
  if (r > 255) r = 255;
  if (g > 255) g = 255;
  if (b > 255) b = 255;
  if (r < 0) r = 0;
  if (g < 0) g = 0;
  if (b < 0) b = 0;
  // Red lands in the low byte: (255, 128, 0) gives 128 * 256 + 255 = 33023.
  return (b * 256 + g) * 256 + r;
}

Colour GrayRGB(int32_t v) { return ClampRGB(v, v, v); }

void PrintAt(Surface& target, int32_t x, int32_t y, std::string_view text) {
  // Converted in chunks on the stack: the frame loop calls this every frame
  // and must not allocate.
  std::array<char, 128> buf;
  // Kept in 64 bits because the advance over long text could overflow an int; only the value
  // passed on is clamped.
  int64_t cx = x;
  const int cell = target.font ? target.font->width : 0;
  while (!text.empty()) {
    const size_t n = std::min(text.size(), buf.size());
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      buf[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    TextOutA(target, static_cast<int>(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX)), y, buf.data(),
             static_cast<int>(n));
    // With 8-pixel cells, the second chunk starts 128 * 8 = 1024 pixels right of x.
    cx += static_cast<int64_t>(n) * cell;
    text.remove_prefix(n);
  }
}

void FillTriangle(Surface& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3) {
  const Point pts[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  Polygon(target, pts, 3);
}

float Lerp(float a, float b, float t) {
  const double da = a, db = b, dt = t;
  double v = db - da;
  v = v * dt;
  v = v + da;
  return static_cast<float>(v);
}

int32_t SaturateToInt32(double whole) {
  // NaN fails both comparisons below, so it must be caught before the cast.
  if (std::isnan(whole)) return 0;
  if (whole >= 2147483647.0) return INT32_MAX;
  if (whole <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(whole);
}

// nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) { return SaturateToInt32(std::nearbyint(v)); }

}  // namespace tw
