/*
 * Draws text a surface row at a time: TextOutA keeps the cell rows that land on the surface, and
 * TextRow clips each character's columns before rows::GlyphRow sets the pixels.
 */
#include <algorithm>

#include "raster/font.h"
#include "raster/row_ops.h"
#include "raster/surface.h"

namespace tw {

void TextRow(uint32_t* row, int width, int y, int x, int top, const BitmapFont& f, const char* text,
             int length, uint32_t colour) {
  const int64_t r = int64_t{y} - top;  // the cell row that lands on row y
  if (r < 0 || r >= f.height || !text) return;
  const int bpr = f.BytesPerRow();
  for (int i = 0; i < length; ++i) {
    const int64_t cx = static_cast<int64_t>(x) + static_cast<int64_t>(i) * f.width;
    // Cells advance rightwards, so no later one can land either; a cell wholly left of the row is
    // only skipped.
    if (cx >= width) break;
    if (cx + f.width <= 0) continue;
    // The cell columns that land on the row.
    const int c0 = static_cast<int>(std::max<int64_t>(0, -cx));
    // With x = -3 and cells 8 wide, the first character draws its columns 3 to 7 from row[0] on.
    const int c1 = static_cast<int>(std::min<int64_t>(f.width, int64_t{width} - cx));
    rows::GlyphRow(row + (cx + c0), f.Cell(static_cast<unsigned char>(text[i])) + r * bpr, c0, c1,
                   colour);
  }
}

void TextOutA(Surface& s, int x, int y, const char* text, int length) {
  const BitmapFont* f = s.font;
  if (!f || !text || length <= 0) return;
  // The cell rows that land on the surface.
  const int64_t r0 = std::max<int64_t>(0, -int64_t{y});
  // For y = -5 and height 16, r runs 5 to 15, so Row is never given a negative index.
  const int64_t r1 = std::min<int64_t>(f->height, int64_t{s.Height()} - y);
  for (int64_t r = r0; r < r1; ++r) {
    const int row = static_cast<int>(y + r);
    TextRow(s.Row(row), s.Width(), row, x, y, *f, text, length,
            static_cast<uint32_t>(s.fore_color));
  }
}

}  // namespace tw
