// The Windows build's way to the photograph: copy the pixels that a host
// build decoded from the JPEG (raw RGB, rows from the top) and that are
// compiled into the program, so that it draws exactly what the other build
// draws.
#include <stdexcept>

#include "platform/picture.h"

namespace tw::embedded {
extern const unsigned char photo_rgb[];
extern const unsigned long photo_rgb_size;
}  // namespace tw::embedded

namespace tw {

void LoadPhoto(Surface& W) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  if (embedded::photo_rgb_size != static_cast<unsigned long>(kWidth) * kHeight * 3)
    throw std::runtime_error("the embedded photograph is not 640x480 RGB");
  const int w = W.Width() < kWidth ? W.Width() : kWidth;
  const int h = W.Height() < kHeight ? W.Height() : kHeight;
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = embedded::photo_rgb + static_cast<size_t>(y) * kWidth * 3;
    uint32_t* row = W.Row(y);
    for (int x = 0; x < w; ++x, src += 3)
      row[x] = uint32_t{src[0]} | uint32_t{src[1]} << 8 | uint32_t{src[2]} << 16;
  }
}

}  // namespace tw
