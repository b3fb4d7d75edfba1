/*
 * Checks the size of the embedded RGB bytes, then repacks them row by row into the surface's
 * 32-bit pixels.
 */
#include "resources/photo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "resources/embedded.h"

namespace tw {

void LoadPhoto(Surface& W) {
  if (embedded::photo_rgb_size != static_cast<unsigned long>(kPhotoWidth) * kPhotoHeight * 3)
    throw std::runtime_error("the embedded photograph is not 640x480 RGB");
  const int w = std::min(W.Width(), kPhotoWidth);
  const int h = std::min(W.Height(), kPhotoHeight);
  for (int y = 0; y < h; ++y) {
    // Source rows stay 1920 bytes apart even when a narrower W clips w.
    const unsigned char* src = embedded::photo_rgb + static_cast<size_t>(y) * kPhotoWidth * 3;
    uint32_t* row = W.Row(y);
    // Red goes in the low byte: bytes 0x10, 0x20, 0x30 become 0x00302010.
    for (int x = 0; x < w; ++x, src += 3)
      row[x] = uint32_t{src[0]} | uint32_t{src[1]} << 8 | uint32_t{src[2]} << 16;
  }
}

}  // namespace tw
