// What the surface tests compare against: a surface's whole storage and the
// raster operations one pixel at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/surface.h"

namespace tw::testing {

// Every pixel of the surface's storage, the padding after each row included:
// a transfer that writes past a row's end shows up here even though it stays
// inside the allocation.
inline std::vector<uint32_t> Storage(const Surface& s) {
  std::vector<uint32_t> v;
  for (int y = 0; y < s.Height(); ++y) v.insert(v.end(), s.Row(y), s.Row(y) + s.Pitch());
  return v;
}

inline uint32_t Apply(RasterOp op, uint32_t d, uint32_t s) {
  switch (op) {
    case SRCCOPY: return s;
    case SRCAND: return d & s;
    case SRCPAINT: return d | s;
    case SRCINVERT: return d ^ s;
  }
  return d;
}

}  // namespace tw::testing
