// Bitmap fonts baked into the program at build time.
#pragma once

#include <cstdint>

namespace tw {

// One character cell: `height` rows of `width` pixels, each row packed most
// significant bit first into (width + 7) / 8 bytes.
struct BitmapFont {
  int width;            // cell width in pixels (every glyph advances by it)
  int height;           // cell height in pixels
  const uint8_t* bits;  // 256 cells, indexed by the 8-bit character code
  int BytesPerRow() const { return (width + 7) / 8; }
  const uint8_t* Cell(unsigned char c) const {
    return bits + static_cast<int>(c) * height * BytesPerRow();
  }
};

// The fixed-cell font of the back buffer's frame-rate text.
const BitmapFont& FixedFont();

}  // namespace tw
