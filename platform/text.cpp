#include "platform/font.h"
#include "platform/surface.h"

namespace tw {

void TextOutA(Surface& s, int x, int y, const char* text, int length) {
  const BitmapFont* f = s.font;
  if (!f || !text || length <= 0) return;
  const uint32_t colour = static_cast<uint32_t>(s.fore_color);
  const int bpr = f->BytesPerRow();
  for (int i = 0; i < length; ++i) {
    const int64_t cx = static_cast<int64_t>(x) + static_cast<int64_t>(i) * f->width;
    if (cx >= s.Width()) break;
    if (cx + f->width <= 0) continue;
    const uint8_t* cell = f->Cell(static_cast<unsigned char>(text[i]));
    for (int r = 0; r < f->height; ++r) {
      const int64_t py = static_cast<int64_t>(y) + r;
      if (py < 0 || py >= s.Height()) continue;
      uint32_t* row = s.OneRow(static_cast<int>(py));
      const uint8_t* bits = cell + r * bpr;
      for (int c = 0; c < f->width; ++c) {
        const int64_t px = cx + c;
        if (px < 0 || px >= s.Width()) continue;
        if (bits[c >> 3] & (0x80 >> (c & 7))) row[px] = colour;
      }
    }
  }
}

}  // namespace tw
