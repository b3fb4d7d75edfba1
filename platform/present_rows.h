// Writing a frame into a window-sized image in the window's pixel order:
// placed and scaled as a PresentGeometry says, black around it. The presents
// of every desktop write their images through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/present_geometry.h"
#include "raster/surface.h"

namespace tw {

enum class PixelOrder {
  kXRGB,  // 0xXXRRGGBB: red and blue swapped from the frame's 0x00BBGGRR
  kXBGR,  // 0xXXBBGGRR: the frame's own order
};

// Writes rows [row_begin, row_end) of the g.window_w x g.window_h image at
// dst (row y at dst + y * pitch_bytes): each frame pixel (x, y) of the top
// left g.frame_w x g.frame_h becomes g.scale x g.scale pixels at
// (g.x0 + x * g.scale, g.y0 + y * g.scale), with the top byte set to `top`;
// everything else is black with that top byte. `dst` holds g.window_h rows
// of at least g.window_w pixels. Throws std::invalid_argument for a geometry
// that is not Valid(), before writing anything.
void WriteWindowRows(const Surface& frame, const PresentGeometry& g, void* dst, size_t pitch_bytes,
                     PixelOrder order, uint32_t top, int32_t row_begin, int32_t row_end);

// The same rows, but only the frame's own pixels: the black around the
// frame is left as an earlier WriteWindowRows of the same geometry wrote it
// (an image used again for the next frame keeps its border).
void WriteFrameRows(const Surface& frame, const PresentGeometry& g, void* dst, size_t pitch_bytes,
                    PixelOrder order, uint32_t top, int32_t row_begin, int32_t row_end);

// n pixels from the frame's 0x00BBGGRR to 0xXXRRGGBB, `top` (0 or 0xFF000000)
// or-ed in (d and s do not overlap): the row swap WriteWindowRows uses, with the
// widest vectors the processor has.
void SwapRedBlueRow(uint32_t* d, const uint32_t* s, int n, uint32_t top);
// Which swap that is: "avx2", "ssse3", "neon" or "scalar".
const char* SwapKind();
// That swap and the narrower ones this processor also runs, widest first,
// for the tests and the benchmark to check and time each.
struct SwapVariant {
  const char* name;
  void (*fn)(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t top);
};
std::span<const SwapVariant> SwapVariants();

// The whole image.
inline void WriteWindowImage(const Surface& frame, const PresentGeometry& g, void* dst,
                             size_t pitch_bytes, PixelOrder order, uint32_t top) {
  WriteWindowRows(frame, g, dst, pitch_bytes, order, top, 0, g.window_h);
}

}  // namespace tw
