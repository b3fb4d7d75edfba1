// One row of drawing, for the surface calls, for code that composes a
// surface row by row and for the presents: the four raster operations on the
// bits between two different rows (fixed-size moves for narrow copies), a
// mask and paint in one pass, a fill, a row of a text glyph, and the red/blue
// swap into a desktop's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/surface.h"

namespace tw::rows {

struct OpAnd {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d & s; }
};
struct OpOr {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d | s; }
};
struct OpXor {
  static uint32_t Apply(uint32_t d, uint32_t s) { return d ^ s; }
};

// d op= s over w pixels; d and s do not overlap.
template <class Op>
inline void Combine(uint32_t* __restrict d, const uint32_t* __restrict s, int w) {
  for (int i = 0; i < w; ++i) d[i] = Op::Apply(d[i], s[i]);
}

// d = (d & a) | p over w pixels, none of them overlapping: a mask and then a
// paint over the same rectangle, in one pass.
inline void StampRow(uint32_t* __restrict d, const uint32_t* __restrict a,
                     const uint32_t* __restrict p, int w) {
  for (int i = 0; i < w; ++i) d[i] = (d[i] & a[i]) | p[i];
}

// A copy of 1 to 16 pixels, in at most two fixed-size moves (overlapping
// when the width is not a power of two) rather than a call to the C library.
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

// The widest copy that CopyNarrow takes.
constexpr int kNarrow = 16;

// One row of any operation between rows that do not overlap.
template <RasterOp op>
inline void ApplyOp(uint32_t* d, const uint32_t* s, int w) {
  if constexpr (op == SRCCOPY) {
    if (w <= kNarrow)
      CopyNarrow(d, s, w);
    else
      std::memcpy(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
  } else {
    using Op =
        std::conditional_t<op == SRCAND, OpAnd, std::conditional_t<op == SRCPAINT, OpOr, OpXor>>;
    Combine<Op>(d, s, w);
  }
}

// n pixels of v; a byte repeated four times goes to the C library's fill.
inline void Fill(uint32_t* d, size_t n, uint32_t v) {
  if ((v & 0xFF) * 0x01010101u == v)
    std::memset(d, static_cast<int>(v & 0xFF), n * sizeof(uint32_t));
  else
    for (size_t i = 0; i < n; ++i) d[i] = v;
}

// One row of a glyph: columns c0 .. c1 - 1 of a cell row `bits` (most
// significant bit first) set d[c - c0] to colour where their bit is set.
inline void GlyphRow(uint32_t* d, const uint8_t* bits, int c0, int c1, uint32_t colour) {
  for (int c = c0; c < c1; ++c)
    if (bits[c >> 3] & (0x80 >> (c & 7))) d[c - c0] = colour;
}

// n pixels from 0x00BBGGRR to the desktops' 0xXXRRGGBB, the top byte set
// to `top`.
inline void SwapRedBlue(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t top) {
  for (int i = 0; i < n; ++i) {
    const uint32_t c = s[i];
    d[i] = top | (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
  }
}

}  // namespace tw::rows
