#include "platform/font.h"

namespace tw {

// Placeholder until the baked font lands: a blank 8 x 16 cell for every code.
const BitmapFont& FixedFont() {
  static const uint8_t bits[256 * 16] = {};
  static const BitmapFont font{8, 16, bits};
  return font;
}

}  // namespace tw
