#include <algorithm>

#include "platform/font.h"
#include "platform/held.h"
#include "platform/row_ops.h"
#include "platform/surface.h"

namespace tw {

void TextOutA(Surface& s, int x, int y, const char* text, int length) {
  const BitmapFont* f = s.font;
  if (!f || !text || length <= 0) return;
  const uint32_t colour = static_cast<uint32_t>(s.fore_color);
  const int bpr = f->BytesPerRow();
  // The cell rows that land on the surface.
  const int64_t r0 = std::max<int64_t>(0, -int64_t{y});
  const int64_t r1 = std::min<int64_t>(f->height, int64_t{s.Height()} - y);
  if (r0 >= r1) return;
  for (int i = 0; i < length; ++i) {
    const int64_t cx = static_cast<int64_t>(x) + static_cast<int64_t>(i) * f->width;
    if (cx >= s.Width()) break;
    if (cx + f->width <= 0) continue;
    const uint8_t* cell = f->Cell(static_cast<unsigned char>(text[i]));
    // ... and the cell columns.
    const int c0 = static_cast<int>(std::max<int64_t>(0, -cx));
    const int c1 = static_cast<int>(std::min<int64_t>(f->width, int64_t{s.Width()} - cx));
#if TW_HOLD_COPIES
    // Into a surface whose drawing is held, the character is held with it.
    if (HeldDrawing::Glyph(s, static_cast<int>(cx), y, cell, bpr, c0, c1, static_cast<int>(r0),
                           static_cast<int>(r1), colour))
      continue;
#endif
    for (int64_t r = r0; r < r1; ++r)
      rows::GlyphRow(s.OneRow(static_cast<int>(y + r)) + (cx + c0), cell + r * bpr, c0, c1, colour);
  }
}

}  // namespace tw
