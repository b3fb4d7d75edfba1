#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tw {

namespace {

constexpr int kRowAlignPixels = 16;  // 64-byte rows

int PitchFor(int width) {
  return (width + kRowAlignPixels - 1) / kRowAlignPixels * kRowAlignPixels;
}

// Pictures of a screen's size take whole 2 MB blocks, which Linux can back
// with huge pages: a strip of the wave steps through a new 4 KB page on every
// row of both surfaces, and with small pages that is a TLB miss per row.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{512} << 10;

}  // namespace

void Surface::Free::operator()(uint32_t* p) const {
  ::operator delete(p, std::align_val_t{align});
}

Surface::Surface(int width, int height)
    : width_(width), height_(height), pitch_(PitchFor(width)) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw std::invalid_argument("surface size out of range");
  }
  size_t bytes = static_cast<size_t>(pitch_) * height_ * sizeof(uint32_t);
  size_t align = 64;
  if (bytes >= kHugeFrom) {
    align = kHugePage;
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  }
  // Aligned new rather than aligned_alloc, which the Windows C library lacks.
  void* p = ::operator new(bytes, std::align_val_t{align});
  storage_ = std::unique_ptr<uint32_t, Free>(static_cast<uint32_t*>(p), Free{align});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, bytes, MADV_HUGEPAGE);  // only a hint: small pages work too
#endif
  pixels_ = storage_.get();
  std::memset(pixels_, 0, bytes);
}

Surface::~Surface() { detail::BeforeAccess(); }

namespace {

// Narrow copies held back by BitBlt. A strip a few pixels wide and hundreds
// of rows high touches a new cache line of both surfaces on every row, more
// lines than the first-level cache holds, so strip after strip would fetch
// the same lines again. Held back and then written row by row across all the
// strips, each line is fetched once.
//
// The held copies all go from one surface to another, their destination
// columns ascending and apart, so no copy's result depends on the order in
// which the others are written.
struct HeldCopies {
  static constexpr int kCapacity = 256;
  Surface* dest = nullptr;
  const Surface* src = nullptr;
  int count = 0;
  int end_x = 0;     // right edge of the last copy's destination columns
  // How many of the first copies are 4 pixels wide and side by side (the
  // wave's strips).
  int n4 = 0;
  int x[kCapacity];
  int w[kCapacity];
  int top[kCapacity];   // first destination row
  int rows[kCapacity];
  const uint32_t* from[kCapacity];  // source of the first row
  // A clear held back by SetBackColor: the whole store of `cleared` becomes
  // `clear_value`, row by row just before the held copies write into that
  // row, so each row is cleared and filled while it is in cache. Copies are
  // held with it only when they go into the cleared surface.
  Surface* cleared = nullptr;
  uint32_t clear_value = 0;
  // A thread's copies are written before it ends.
  ~HeldCopies() {
    if (count > 0 || cleared != nullptr) detail::FinishCopies();
  }
};

thread_local HeldCopies held;

// The widest copy that is held back, in pixels.
constexpr int kHeldMaxWidth = 16;

// A copy of 1 to 16 pixels between different surfaces, in at most two fixed
// size moves (overlapping when the width is not a power of two) rather than a
// call to the C library per row.
inline void CopyNarrow(uint32_t* d, const uint32_t* s, int w) {
  unsigned char* db = reinterpret_cast<unsigned char*>(d);
  const unsigned char* sb = reinterpret_cast<const unsigned char*>(s);
  const size_t n = static_cast<size_t>(w) * sizeof(uint32_t);
  if (n >= 32) {
    unsigned char a[32], b[32];
    std::memcpy(a, sb, 32);
    std::memcpy(b, sb + n - 32, 32);
    std::memcpy(db, a, 32);
    std::memcpy(db + n - 32, b, 32);
  } else if (n >= 16) {
    unsigned char a[16], b[16];
    std::memcpy(a, sb, 16);
    std::memcpy(b, sb + n - 16, 16);
    std::memcpy(db, a, 16);
    std::memcpy(db + n - 16, b, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, sb, 8);
    std::memcpy(&b, sb + n - 8, 8);
    std::memcpy(db, &a, 8);
    std::memcpy(db + n - 8, &b, 8);
  } else {
    std::memcpy(db, sb, 4);
  }
}

// Writes held copies row by row (defined below FinishCopies).
template <class BeforeRow>
void WriteHeldCopies(HeldCopies& h, int n, uint32_t* dest, ptrdiff_t dpitch,
                     BeforeRow before_row, int all_rows);

}  // namespace

namespace detail {

thread_local constinit bool copies_pending = false;

void FinishCopies() {
  HeldCopies& h = held;
  const int n = h.count;
  Surface* const cleared = h.cleared;
  h.count = 0;
  h.cleared = nullptr;
  copies_pending = false;
  if (cleared != nullptr) {
    // Each row with its padding, so the whole store ends as the back colour
    // under the copies, as an immediate clear would leave it.
    const uint32_t v = h.clear_value;
    const size_t pitch = static_cast<size_t>(cleared->Pitch());
    const bool bytes_equal = (v & 0xFF) * 0x01010101u == v;
    auto fill = [&](int y) {
      uint32_t* row = cleared->RawRow(y);
      if (bytes_equal)
        std::memset(row, static_cast<int>(v & 0xFF), pitch * sizeof(uint32_t));
      else
        std::fill_n(row, pitch, v);
    };
    if (n == 0) {
      for (int y = 0; y < cleared->Height(); ++y) fill(y);
      return;
    }
    WriteHeldCopies(h, n, cleared->RawRow(0), cleared->Pitch(), fill, cleared->Height());
    return;
  }
  if (n == 0) return;
  WriteHeldCopies(h, n, h.dest->RawRow(0), h.dest->Pitch(), [](int) {}, 0);
}

}  // namespace detail

namespace {

// Writes the n held copies row by row; before a row's copies, before_row(y)
// runs for it. Rows 0 .. all_rows - 1 that no copy covers get before_row too.
template <class BeforeRow>
void WriteHeldCopies(HeldCopies& h, int n, uint32_t* dest, ptrdiff_t dpitch,
                     BeforeRow before_row, int all_rows) {
  const ptrdiff_t spitch = h.src->Pitch();
  int y0 = h.top[0], y1 = h.top[0] + h.rows[0];  // rows any copy covers
  int b0 = y0, b1 = y1;                          // rows every copy covers
  for (int k = 1; k < n; ++k) {
    y0 = std::min(y0, h.top[k]);
    y1 = std::max(y1, h.top[k] + h.rows[k]);
    b0 = std::max(b0, h.top[k]);
    b1 = std::min(b1, h.top[k] + h.rows[k]);
  }
  if (b0 >= b1) b0 = b1 = y1;
  for (int y = 0; y < std::min(y0, all_rows); ++y) before_row(y);
  // Rows that only some copies cover.
  auto partial = [&](int y) {
    before_row(y);
    uint32_t* d = dest + y * dpitch;
    for (int k = 0; k < n; ++k) {
      const unsigned r = static_cast<unsigned>(y - h.top[k]);
      if (r >= static_cast<unsigned>(h.rows[k])) continue;
      CopyNarrow(d + h.x[k], h.from[k] + static_cast<ptrdiff_t>(r) * spitch, h.w[k]);
    }
  };
  for (int y = y0; y < b0; ++y) partial(y);
  if (b0 < b1) {
    // Rows every copy covers. Only loads in the inner loop: a store there
    // could falsely wait on the destination's stores whose addresses agree
    // in their low bits.
    const uint32_t* s[HeldCopies::kCapacity];  // each copy's source at row b0
    for (int k = 0; k < n; ++k) s[k] = h.from[k] + static_cast<ptrdiff_t>(b0 - h.top[k]) * spitch;
    const int n4 = h.n4;
    const int x0 = h.x[0];
    for (int y = b0; y < b1; ++y) {
      const ptrdiff_t r = static_cast<ptrdiff_t>(y - b0) * spitch;
      before_row(y);
      uint32_t* d = dest + y * dpitch;
      uint32_t* d4 = d + x0;
      for (int k = 0; k < n4; ++k) std::memcpy(d4 + 4 * k, s[k] + r, 16);
      for (int k = n4; k < n; ++k) CopyNarrow(d + h.x[k], s[k] + r, h.w[k]);
    }
  }
  for (int y = b1; y < y1; ++y) partial(y);
  for (int y = y1; y < all_rows; ++y) before_row(y);
}

}  // namespace

void SetBackColor(Surface& s, Colour c) {
  s.back_color = c;
#if TW_HOLD_COPIES
  // Held back: the frame's strips follow at once and are written together
  // with it, row by row (see HeldCopies).
  detail::FinishCopies();
  held.cleared = &s;
  held.clear_value = static_cast<uint32_t>(c);
  detail::copies_pending = true;
  return;
#endif
  // The rows and the padding between them are one block: one pass over it
  // all is faster than row by row, and the padding is never shown.
  const uint32_t v = static_cast<uint32_t>(c);
  const size_t n = static_cast<size_t>(s.Pitch()) * static_cast<size_t>(s.Height());
  if ((v & 0xFF) * 0x01010101u == v)
    std::memset(s.Row(0), static_cast<int>(v & 0xFF), n * sizeof(uint32_t));
  else
    std::fill_n(s.Row(0), n, v);
}

void SetForeColor(Surface& s, Colour c) { s.fore_color = c; }
Colour GetForeColor(const Surface& s) { return s.fore_color; }
void SetFillColor(Surface& s, Colour c) { s.fill_color = c; }

namespace {

using Wide = __int128;  // products of two 32-bit spans and a count never overflow it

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
void PlotLine(Surface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
              uint32_t colour) {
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
  if (!ToPixel(x1, &ax) || !ToPixel(y1, &ay) || !ToPixel(x2, &bx) ||
      !ToPixel(y2, &by))
    return;
  PlotLine(s, ax, ay, bx, by, static_cast<uint32_t>(s.fore_color));
}

void Polygon(Surface& s, const Point* pts, int count) {
  if (count < 2 || pts == nullptr) return;
  if (s.fill_solid && count >= 3) {
    // Scanline fill, even-odd: pixel (x, y) is inside when its centre
    // (x + 1/2, y + 1/2) is. An edge crosses the rows whose centres lie in
    // [ytop, ybottom), and a span covers the pixels whose centres lie in
    // [xleft, xright): top and left edges in, bottom and right edges out.
    // The crossings are kept as the first pixel at or right of them, found
    // exactly in integers, so a centre on an edge is decided the same way for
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
        if (y < top.y || y >= bot.y) continue;  // centre y + 1/2 in [top, bot)
        // Crossing xc = top.x + (y + 1/2 - top.y) * ex / ey; the first pixel
        // whose centre is at or right of it is ceil(xc - 1/2).
        const Wide ex = Wide{bot.x} - top.x, ey = Wide{bot.y} - top.y;
        const Wide num = 2 * ey * top.x + (2 * (Wide{y} - top.y) + 1) * ex - ey;
        xs.push_back(static_cast<int64_t>(CeilDiv(num, 2 * ey)));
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

struct OpAnd {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d & s; }
};
struct OpOr {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d | s; }
};
struct OpXor {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d ^ s; }
};

// One row of a combining transfer between different surfaces.
template <class Op>
inline void CombineRow(uint32_t* __restrict d, const uint32_t* __restrict s, int w) {
  for (int i = 0; i < w; ++i) d[i] = Op::Apply(d[i], s[i]);
}

// The same within one surface, where the rows may overlap: `backward` runs
// right to left, for a source that lies left of its destination.
template <class Op>
void CombineRowInPlace(uint32_t* d, const uint32_t* s, int w, bool backward) {
  if (!backward) {
    for (int i = 0; i < w; ++i) d[i] = Op::Apply(d[i], s[i]);
  } else {
    for (int i = w - 1; i >= 0; --i) d[i] = Op::Apply(d[i], s[i]);
  }
}

// A copy of `h` rows of `w` pixels from the row pointers d and s, stepping by
// the pitches (negative for bottom up).
void CopyRows(uint32_t* d, const uint32_t* s, ptrdiff_t dpitch, ptrdiff_t spitch,
              int w, int h) {
  // The wave copies strips 4 pixels wide: a fixed-size copy per row avoids
  // a call per row.
  if (w == 4) {
    for (int r = 0; r < h; ++r, d += dpitch, s += spitch) std::memmove(d, s, 16);
    return;
  }
  const size_t bytes = static_cast<size_t>(w) * sizeof(uint32_t);
  for (int r = 0; r < h; ++r, d += dpitch, s += spitch) std::memmove(d, s, bytes);
}

template <class Op>
void CombineRows(uint32_t* d, const uint32_t* s, ptrdiff_t dpitch, ptrdiff_t spitch,
                 int w, int h, bool same, bool backward) {
  if (same) {
    for (int r = 0; r < h; ++r, d += dpitch, s += spitch)
      CombineRowInPlace<Op>(d, s, w, backward);
  } else if (w == 40) {
    // The trail's sprite stamps: a fixed width unrolls into whole vectors.
    for (int r = 0; r < h; ++r, d += dpitch, s += spitch) CombineRow<Op>(d, s, 40);
  } else {
    for (int r = 0; r < h; ++r, d += dpitch, s += spitch) CombineRow<Op>(d, s, w);
  }
}

}  // namespace

void BitBlt(Surface& dest, int x, int y, int width, int height,
            const Surface& src, int sx, int sy, RasterOp op) {
  int64_t dx = x, dy = y, w = width, h = height, sx0 = sx, sy0 = sy;
  if (w <= 0 || h <= 0) return;
  // Clip the left/top edges against both surfaces, then the right/bottom.
  int64_t cut = std::max<int64_t>({0, -dx, -sx0});
  dx += cut; sx0 += cut; w -= cut;
  cut = std::max<int64_t>({0, -dy, -sy0});
  dy += cut; sy0 += cut; h -= cut;
  w = std::min<int64_t>({w, dest.Width() - dx, src.Width() - sx0});
  h = std::min<int64_t>({h, dest.Height() - dy, src.Height() - sy0});
  if (w <= 0 || h <= 0) return;
  const int cw = static_cast<int>(w), ch = static_cast<int>(h);
  const int cx = static_cast<int>(dx), cy = static_cast<int>(dy);

  if (TW_HOLD_COPIES && op == SRCCOPY && cw <= kHeldMaxWidth && &dest != &src) {
    HeldCopies& q = held;
    // Joins the held copies when it cannot change what they write or read:
    // the same two surfaces, and columns right of the last copy's.
    if ((q.count > 0 && (q.count == HeldCopies::kCapacity || q.dest != &dest ||
                         q.src != &src || cx < q.end_x)) ||
        (q.cleared != nullptr && q.cleared != &dest))
      detail::FinishCopies();
    if (q.count == 0) {
      q.dest = &dest;
      q.src = &src;
      q.n4 = 0;
    }
    const int k = q.count++;
    q.x[k] = cx;
    q.w[k] = cw;
    q.top[k] = cy;
    q.rows[k] = ch;
    q.from[k] = src.RawRow(static_cast<int>(sy0)) + sx0;
    q.end_x = cx + cw;
    if (q.n4 == k && cw == 4 && (k == 0 || cx == q.x[0] + 4 * k)) q.n4 = k + 1;
    detail::copies_pending = true;
    return;
  }
  detail::BeforeAccess();

  // Within one surface the rectangles may overlap; the result is as if the
  // source were read whole before anything is written: rows run bottom up
  // when the destination lies lower, and right to left when it lies further
  // right in the same rows.
  const bool same = &dest == &src;
  const bool bottom_up = same && dy > sy0;
  const bool backward = same && dy == sy0 && dx > sx0;
  const int first = bottom_up ? ch - 1 : 0;
  uint32_t* d = dest.RawRow(cy + first) + dx;
  const uint32_t* s = src.RawRow(static_cast<int>(sy0) + first) + sx0;
  const ptrdiff_t dpitch = bottom_up ? -dest.Pitch() : dest.Pitch();
  const ptrdiff_t spitch = bottom_up ? -src.Pitch() : src.Pitch();
  switch (op) {
    case SRCCOPY: CopyRows(d, s, dpitch, spitch, cw, ch); break;
    case SRCAND: CombineRows<OpAnd>(d, s, dpitch, spitch, cw, ch, same, backward); break;
    case SRCPAINT: CombineRows<OpOr>(d, s, dpitch, spitch, cw, ch, same, backward); break;
    case SRCINVERT: CombineRows<OpXor>(d, s, dpitch, spitch, cw, ch, same, backward); break;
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
