// Drawing held back for one surface at a time and written later, row by row
// across all of it (see BitBlt in surface.h). Used by surface.cpp only.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace tw {

struct HeldDrawing {
  // A transfer already clipped to both surfaces. True when it was held, or
  // done here from the held surface's rows as they stand; false when the
  // caller is to do it at once, which is then safe.
  static bool Take(Surface& dest, int x, int y, int w, int h, const Surface& src, int sx,
                   int sy, RasterOp op);
  // Holds a character of text drawn into the held surface; false when s is
  // not held. The cell has its top-left at (x, y) and rows of bytes_per_row
  // bytes, most significant bit first; the set bits of columns c0 .. c1 - 1
  // and rows r0 .. r1 - 1 of it, already clipped to s, become `colour`.
  static bool Glyph(Surface& s, int x, int y, const uint8_t* cell, int bytes_per_row, int c0,
                    int c1, int r0, int r1, uint32_t colour);
  // Holds a clear of the whole store to `value`, dropping what it covers.
  static void Clear(Surface& s, uint32_t value);
  // Before s goes: what it is a source of is written, what it holds dropped.
  static void Destroyed(const Surface* s);

  static uint32_t* Store(const Surface& s, int y) { return s.RawRow(y); }
};

}  // namespace tw
