#include "raster/surface.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "raster/int128.h"
#include "raster/row_ops.h"

namespace tw {

namespace {

constexpr int kRowAlignPixels = 16;  // 64-byte rows

constexpr int kMaxSide = 16384;

// The pitch of a surface `width` pixels wide, once the size is known to be
// in range: the rounding up would overflow for widths near the int limit.
int CheckedPitch(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("surface size out of range");
  return (width + kRowAlignPixels - 1) / kRowAlignPixels * kRowAlignPixels;
}

// Pictures of a screen's size take whole 2 MB blocks, which Linux can back
// with huge pages: a strip of the wave steps through a new 4 KB page on every
// row of both surfaces, and with small pages that is a TLB miss per row.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{512} << 10;

}  // namespace

void Surface::Free::operator()(uint32_t* p) const {
  ::operator delete (p, std::align_val_t{align});
}

Surface::Surface(int width, int height)
    : width_(width), height_(height), pitch_(CheckedPitch(width, height)) {
  size_t bytes = static_cast<size_t>(pitch_) * height_ * sizeof(uint32_t);
  size_t align = 64;
  if (bytes >= kHugeFrom) {
    align = kHugePage;
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  }
  // Aligned new rather than aligned_alloc, which the Windows C library lacks.
  void* p = ::operator new (bytes, std::align_val_t{align});
  storage_ = std::unique_ptr<uint32_t, Free>(static_cast<uint32_t*>(p), Free{align});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, bytes, MADV_HUGEPAGE);  // only a hint: small pages work too
#endif
  pixels_ = storage_.get();
  std::memset(pixels_, 0, bytes);
}

void SetBackColor(Surface& s, Colour c) {
  s.back_color = c;
  // The rows and the padding between them are one block: one pass over it
  // all is faster than row by row, and the padding is never shown.
  rows::Fill(s.Row(0), static_cast<size_t>(s.Pitch()) * static_cast<size_t>(s.Height()),
             static_cast<uint32_t>(c));
}

void SetForeColor(Surface& s, Colour c) { s.fore_color = c; }
Colour GetForeColor(const Surface& s) { return s.fore_color; }
void SetFillColor(Surface& s, Colour c) { s.fill_color = c; }

namespace {

// Products of two 32-bit spans and a count never overflow it.
#if defined(__SIZEOF_INT128__)
using Wide = __int128;
#else
using Wide = Int128;  // 32-bit ARM, whose compiler has no __int128
#endif

// floor(a / b) for b > 0.
Wide FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// ceil(a / b) for b > 0.
Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

// Lines are rasterized between whole-pixel end points: each coordinate is
// rounded to the nearest pixel, halves to even. Coordinates that are not
// finite or lie beyond the 32-bit pixel range give no line.
bool ToPixel(float v, int64_t* out) {
  if (!std::isfinite(v)) return false;
  const float r = std::nearbyint(v);
  if (r < -2147483648.0f || r >= 2147483648.0f) return false;
  *out = static_cast<int64_t>(r);
  return true;
}

// Steps along the major axis from (x1, y1) to (x2, y2), the last point
// included; the minor coordinate is rounded to the nearest pixel, exact halves
// going to the smaller one. Only the steps whose pixels fall on the surface are
// visited, so a long line costs no more than the surface is wide.
void PlotLine(Surface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t n = x_major ? std::llabs(dx) : std::llabs(dy);
  if (n == 0) {
    if (x1 >= 0 && y1 >= 0 && x1 < s.Width() && y1 < s.Height())
      s.SetPixel(static_cast<int>(x1), static_cast<int>(y1), colour);
    return;
  }
  // Major coordinate m(t) = m1 + t * step; minor = minor1 + t * dminor / n,
  // rounded as ceil(v - 1/2) = floor((2 * v * n + n - 1) / (2 * n)).
  const int64_t m1 = x_major ? x1 : y1;
  const int64_t step = (x_major ? dx : dy) > 0 ? 1 : -1;
  const int64_t minor1 = x_major ? y1 : x1;
  const int64_t dminor = x_major ? dy : dx;
  const int64_t limit = x_major ? s.Width() : s.Height();
  // Keep t where the major coordinate lies inside the surface.
  int64_t t0 = 0, t1 = n;
  if (step > 0) {
    t0 = std::max<int64_t>(t0, -m1);
    t1 = std::min<int64_t>(t1, limit - 1 - m1);
  } else {
    t0 = std::max<int64_t>(t0, m1 - (limit - 1));
    t1 = std::min<int64_t>(t1, m1);
  }
  const int64_t minor_limit = x_major ? s.Height() : s.Width();
  for (int64_t t = t0; t <= t1; ++t) {
    const int64_t m = m1 + t * step;
    const Wide num = 2 * (Wide{minor1} * n + Wide{t} * dminor) + n - 1;
    const Wide mi = FloorDiv(num, Wide{2} * n);
    if (mi < 0 || mi >= minor_limit) continue;
    if (x_major)
      s.SetPixel(static_cast<int>(m), static_cast<int>(mi), colour);
    else
      s.SetPixel(static_cast<int>(mi), static_cast<int>(m), colour);
  }
}

}  // namespace

void DrawLine(Surface& s, float x1, float y1, float x2, float y2) {
  int64_t ax, ay, bx, by;
  if (!ToPixel(x1, &ax) || !ToPixel(y1, &ay) || !ToPixel(x2, &bx) || !ToPixel(y2, &by)) return;
  PlotLine(s, ax, ay, bx, by, static_cast<uint32_t>(s.fore_color));
}

void Polygon(Surface& s, const Point* pts, int count) {
  if (count < 2 || pts == nullptr) return;
  if (s.fill_solid && count >= 3) {
    // Scanline fill, even-odd, sampled at each pixel's integer point:
    // pixel (x, y) is inside when the point (x, y) itself is. An edge crosses
    // the rows in [ytop, ybottom), and a span covers the x in
    // [xleft, xright): top and left edges in, bottom and right edges out.
    // The crossings are computed exactly at y and kept as the first pixel at
    // or right of them, so a point on an edge is decided the same way for
    // every coordinate.
    int64_t ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < count; ++i) {
      ymin = std::min<int64_t>(ymin, pts[i].y);
      ymax = std::max<int64_t>(ymax, pts[i].y);
    }
    const int64_t row0 = std::max<int64_t>(ymin, 0);
    const int64_t row1 = std::min<int64_t>(ymax, s.Height());  // exclusive
    std::vector<int64_t> xs;
    const uint32_t fill = static_cast<uint32_t>(s.fill_color);
    for (int64_t y = row0; y < row1; ++y) {
      xs.clear();
      for (int i = 0; i < count; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % count];
        if (a.y == b.y) continue;
        const Point& top = a.y < b.y ? a : b;
        const Point& bot = a.y < b.y ? b : a;
        if (y < top.y || y >= bot.y) continue;  // y in [top, bot)
        // Crossing xc = top.x + (y - top.y) * ex / ey; the first pixel at or
        // right of it is ceil(xc).
        const Wide ex = Wide{bot.x} - top.x, ey = Wide{bot.y} - top.y;
        const Wide num = ey * top.x + (Wide{y} - top.y) * ex;
        xs.push_back(static_cast<int64_t>(CeilDiv(num, ey)));
      }
      std::sort(xs.begin(), xs.end());
      uint32_t* row = s.Row(static_cast<int>(y));
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const int64_t xa = std::max<int64_t>(xs[k], 0);
        const int64_t xb = std::min<int64_t>(xs[k + 1], s.Width());  // exclusive
        for (int64_t x = xa; x < xb; ++x) row[x] = fill;
      }
    }
  }
  const uint32_t fore = static_cast<uint32_t>(s.fore_color);
  for (int i = 0; i < count; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % count];
    PlotLine(s, a.x, a.y, b.x, b.y, fore);
  }
}

namespace {

// One row of a combining transfer within one surface, where the rows may
// overlap: `backward` runs right to left, for a source that lies left of its
// destination.
template <class Op>
void CombineRowInPlace(uint32_t* d, const uint32_t* s, int w, bool backward) {
  if (!backward) {
    for (int i = 0; i < w; ++i) d[i] = Op::Apply(d[i], s[i]);
  } else {
    for (int i = w - 1; i >= 0; --i) d[i] = Op::Apply(d[i], s[i]);
  }
}

// A transfer within one surface, from the row pointers d and s, stepping by
// the pitches (negative for bottom up); the rows may overlap.
template <class Op>
void CombineRowsInPlace(uint32_t* d, const uint32_t* s, ptrdiff_t dpitch, ptrdiff_t spitch, int w,
                        int h, bool backward) {
  for (int r = 0; r < h; ++r, d += dpitch, s += spitch) CombineRowInPlace<Op>(d, s, w, backward);
}

// A transfer between two surfaces, from the row pointers d and s.
template <RasterOp op>
void ApplyRows(uint32_t* d, const uint32_t* s, ptrdiff_t dpitch, ptrdiff_t spitch, int w, int h) {
  for (int r = 0; r < h; ++r, d += dpitch, s += spitch) rows::ApplyOp<op>(d, s, w);
}

}  // namespace

void BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int sx, int sy,
            RasterOp op) {
  int64_t dx = x, dy = y, w = width, h = height, sx0 = sx, sy0 = sy;
  if (w <= 0 || h <= 0) return;
  // Clip the left/top edges against both surfaces, then the right/bottom.
  int64_t cut = std::max<int64_t>({0, -dx, -sx0});
  dx += cut;
  sx0 += cut;
  w -= cut;
  cut = std::max<int64_t>({0, -dy, -sy0});
  dy += cut;
  sy0 += cut;
  h -= cut;
  w = std::min<int64_t>({w, dest.Width() - dx, src.Width() - sx0});
  h = std::min<int64_t>({h, dest.Height() - dy, src.Height() - sy0});
  if (w <= 0 || h <= 0) return;
  const int cw = static_cast<int>(w), ch = static_cast<int>(h);
  const int cx = static_cast<int>(dx), cy = static_cast<int>(dy);

  if (&dest != &src) {
    uint32_t* d = dest.Row(cy) + cx;
    const uint32_t* s = src.Row(static_cast<int>(sy0)) + sx0;
    const ptrdiff_t dp = dest.Pitch(), sp = src.Pitch();
    switch (op) {
      case SRCCOPY: ApplyRows<SRCCOPY>(d, s, dp, sp, cw, ch); break;
      case SRCAND: ApplyRows<SRCAND>(d, s, dp, sp, cw, ch); break;
      case SRCPAINT: ApplyRows<SRCPAINT>(d, s, dp, sp, cw, ch); break;
      case SRCINVERT: ApplyRows<SRCINVERT>(d, s, dp, sp, cw, ch); break;
    }
    return;
  }
  // Within one surface the rectangles may overlap; the result is as if the
  // source were read whole before anything is written: rows run bottom up
  // when the destination lies lower, and right to left when it lies further
  // right in the same rows.
  const bool bottom_up = dy > sy0;
  const bool backward = dy == sy0 && dx > sx0;
  const int first = bottom_up ? ch - 1 : 0;
  uint32_t* d = dest.Row(cy + first) + cx;
  const uint32_t* s = src.Row(static_cast<int>(sy0) + first) + sx0;
  const ptrdiff_t dpitch = bottom_up ? -dest.Pitch() : dest.Pitch();
  const ptrdiff_t spitch = bottom_up ? -src.Pitch() : src.Pitch();
  switch (op) {
    case SRCCOPY:
      for (int r = 0; r < ch; ++r, d += dpitch, s += spitch)
        std::memmove(d, s, static_cast<size_t>(cw) * sizeof(uint32_t));
      break;
    case SRCAND: CombineRowsInPlace<rows::OpAnd>(d, s, dpitch, spitch, cw, ch, backward); break;
    case SRCPAINT: CombineRowsInPlace<rows::OpOr>(d, s, dpitch, spitch, cw, ch, backward); break;
    case SRCINVERT: CombineRowsInPlace<rows::OpXor>(d, s, dpitch, spitch, cw, ch, backward); break;
  }
}

SurfaceArray::SurfaceArray(int width, int height) {
  elements_.push_back(std::make_unique<Surface>(width, height));
}

void SurfaceArray::AddElement(int index) {
  if (index != UpperIndex() + 1) throw std::out_of_range("surface array index in use or not next");
  const Surface& t = *elements_[0];
  auto e = std::make_unique<Surface>(t.Width(), t.Height());
  e->fore_color = t.fore_color;
  e->fill_color = t.fill_color;
  e->fill_solid = t.fill_solid;
  e->font = t.font;
  SetBackColor(*e, t.back_color);
  elements_.push_back(std::move(e));
}

}  // namespace tw
