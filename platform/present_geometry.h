// Where a frame goes in a window that may be larger than the frame: scaled by
// the largest whole factor that fits, centred, the rest black. Every present
// (SDL's window surface, the X11 shared-memory images, Win32) places the
// frame with this, and the pointer is read back through the same numbers.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

struct PresentGeometry {
  int32_t scale = 1;                   // each frame pixel is scale x scale window pixels
  int32_t x0 = 0, y0 = 0;              // window position of the frame's top-left pixel
  int32_t frame_w = 0, frame_h = 0;    // frame pixels shown
  int32_t window_w = 0, window_h = 0;  // the window's client size

  // The picture's size in window pixels, in 64 bits: a hand-made geometry's
  // product need not fit in 32.
  int64_t ScaledWidth() const { return int64_t{frame_w} * scale; }
  int64_t ScaledHeight() const { return int64_t{frame_h} * scale; }

  // The frame covers the window exactly: no border to paint black.
  bool Exact() const {
    return x0 == 0 && y0 == 0 && ScaledWidth() == window_w && ScaledHeight() == window_h;
  }
  // Whether window position `p` lies on the picture rather than on the
  // black around it (where a desktop shows its own pointer).
  bool Shows(Point p) const {
    return p.x >= x0 && p.y >= y0 && int64_t{p.x} - x0 < ScaledWidth() &&
           int64_t{p.y} - y0 < ScaledHeight();
  }
  // What the window writer relies on: a whole scale of at least 1, the
  // frame's corner inside or at the window's top-left, no negative sizes,
  // and the picture's size in window pixels a 32-bit number, as the
  // writer's row arithmetic takes it. FitFrame's placements always are
  // (the picture fits in the window); a hand-made one may not be.
  bool Valid() const {
    return scale >= 1 && x0 >= 0 && y0 >= 0 && frame_w >= 0 && frame_h >= 0 && window_w >= 0 &&
           window_h >= 0 && ScaledWidth() <= INT32_MAX && ScaledHeight() <= INT32_MAX;
  }
  friend bool operator==(const PresentGeometry&, const PresentGeometry&) = default;
};

// What a present shows of a frame: its top-left 640 x 480 pixels (all of a
// smaller frame); column 640 and row 480 of the back buffer never show.
constexpr int32_t kShownWidth = 640, kShownHeight = 480;

// The placement of a frame_w x frame_h frame in a window_w x window_h window.
// A window smaller than the frame shows its top-left part at scale 1.
// Sizes below 1 count as 1.
PresentGeometry FitFrame(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h);

// A window position as a frame position through the same scale and offset,
// rounding towards the frame pixel under it (positions left of or above the
// picture give negative coordinates, not clamped: the cursor may leave it).
Point WindowToFrame(const PresentGeometry& g, Point window);

}  // namespace tw
