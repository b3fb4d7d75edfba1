// Writing a frame into a window-sized image in the window's pixel order:
// placed and scaled as a PresentGeometry says, black around it. The presents
// of every desktop write their images through this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/present_geometry.h"
#include "platform/surface.h"

namespace tw {

enum class PixelOrder {
  kXRGB,  // 0xXXRRGGBB: red and blue swapped from the frame's 0x00BBGGRR
  kXBGR,  // 0xXXBBGGRR: the frame's own order
};

// Writes rows [row_begin, row_end) of the g.window_w x g.window_h image at
// dst (row y at dst + y * pitch_bytes): each frame pixel (x, y) of the top
// left g.frame_w x g.frame_h becomes g.scale x g.scale pixels at
// (g.x0 + x * g.scale, g.y0 + y * g.scale), with the top byte set to `top`;
// everything else is black with that top byte.
void WriteWindowRows(const Surface& frame, const PresentGeometry& g, void* dst,
                     size_t pitch_bytes, PixelOrder order, uint32_t top, int32_t row_begin,
                     int32_t row_end);

// The whole image.
inline void WriteWindowImage(const Surface& frame, const PresentGeometry& g, void* dst,
                             size_t pitch_bytes, PixelOrder order, uint32_t top) {
  WriteWindowRows(frame, g, dst, pitch_bytes, order, top, 0, g.window_h);
}

}  // namespace tw
