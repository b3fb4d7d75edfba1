// One row of a transfer between two different rows, for BitBlt and for the
// held drawing that writes transfers later: the four raster operations on
// the bits, with fixed-size moves for the narrow copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/surface.h"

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
inline void Stamp(uint32_t* d, const uint32_t* a, const uint32_t* p, int w) {
  if (w == 40)
    StampRow(d, a, p, 40);
  else
    StampRow(d, a, p, w);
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

// One row of any operation between rows that do not overlap. The trail's
// 40-pixel stamps get a fixed width, which unrolls into whole vectors.
inline void Apply(RasterOp op, uint32_t* d, const uint32_t* s, int w) {
  switch (op) {
    case SRCCOPY:
      if (w <= kNarrow)
        CopyNarrow(d, s, w);
      else
        std::memcpy(d, s, static_cast<size_t>(w) * sizeof(uint32_t));
      break;
    case SRCAND:
      if (w == 40) Combine<OpAnd>(d, s, 40); else Combine<OpAnd>(d, s, w);
      break;
    case SRCPAINT:
      if (w == 40) Combine<OpOr>(d, s, 40); else Combine<OpOr>(d, s, w);
      break;
    case SRCINVERT:
      if (w == 40) Combine<OpXor>(d, s, 40); else Combine<OpXor>(d, s, w);
      break;
  }
}

}  // namespace tw::rows
