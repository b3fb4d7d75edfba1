// The arithmetic of the web desktop, apart from the page so that the tests
// reach it: where the frame goes on the stage, counted in device pixels, where
// the canvas box lies in CSS pixels, how a pointer position maps back, and the
// mouse buttons' codes.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw::web {

// Where the frame lies on the stage, in device pixels, and how that maps to
// the page's CSS pixels, of which there are `ratio` device pixels to one
// (devicePixelRatio).
struct StageLayout {
  double ratio = 1;
  int32_t frame_w = 0, frame_h = 0;  // frame pixels shown
  int32_t x0 = 0, y0 = 0;            // the picture's top-left device pixel on the stage
  int32_t width = 0, height = 0;     // the picture's size in device pixels
  // The whole factor of the picture: each frame pixel is scale x scale
  // device pixels. 0 when the picture is scaled by width / frame_w instead,
  // the nearest frame pixel shown in each device pixel.
  int32_t scale = 0;
  friend bool operator==(const StageLayout&, const StageLayout&) = default;
};

// The layout of a frame_w x frame_h frame on a stage of css_w x css_h CSS
// pixels at `ratio`, centred:
// - the largest whole factor in device pixels, where the picture then fills
//   at least 80% of the stage's limiting side, so that every frame pixel is
//   a whole block of device pixels at any ratio;
// - otherwise as large as fits (a phone upright, a small laptop, a stage
//   smaller than the frame): the full limiting side, the other side in
//   proportion, rounded down.
// Sizes below 1 device pixel count as 1. The offsets are ones that CSS can
// give exactly at `ratio` (a multiple of 1/64 CSS pixel): centred, or up to
// a few device pixels left of or above the centre.
StageLayout LayOut(double css_w, double css_h, double ratio, int32_t frame_w, int32_t frame_h);

// A CSS length in whole device pixels at `ratio`, to the nearest, from 0 up
// to the 32-bit range (anything that is not a number gives 0).
int32_t DevicePixels(double css, double ratio);

// A pointer position in CSS pixels of the stage as a frame position: the
// frame pixel shown in the device pixel under it. Left of or above the
// picture it is negative, not clamped: the cursor may leave the picture.
Point PointerToFrame(const StageLayout& l, double css_x, double css_y);

// The canvas's box in CSS pixels for a layout: left, top, width, height.
struct CssBox {
  double left = 0, top = 0, width = 0, height = 0;
};
CssBox CanvasBox(const StageLayout& l);

// DOM button numbers (0 main, 1 middle, 2 secondary, 3 back, 4 forward) as
// MouseDown's codes: 1 for the left button alone.
int16_t ButtonCode(int dom_button);

}  // namespace tw::web
