// The arithmetic of the web desktop, apart from the page so that the tests
// reach it: where the frame goes on the stage, counted in device pixels, where
// the canvas box lies in CSS pixels, how a pointer position maps back, and the
// mouse buttons' codes.
#pragma once

#include <cstdint>

#include "platform/present_geometry.h"
#include "raster/surface.h"

namespace tw::web {

// Where the stage has room for the frame, in device pixels, and how that
// maps to the page's CSS pixels, of which there are `ratio` device pixels to
// one (devicePixelRatio).
struct StageLayout {
  PresentGeometry g;
  double ratio = 1;
  friend bool operator==(const StageLayout&, const StageLayout&) = default;
};

// The layout of a frame_w x frame_h frame on a stage of css_w x css_h CSS
// pixels at `ratio`: the frame scaled by the largest whole number of device
// pixels that fits, centred. Counted in device pixels so that every frame
// pixel is a whole block of them at any ratio.
StageLayout LayOut(double css_w, double css_h, double ratio, int32_t frame_w, int32_t frame_h);

// A CSS length in whole device pixels at `ratio`, to the nearest, from 0 up
// to the 32-bit range (anything that is not a number gives 0).
int32_t DevicePixels(double css, double ratio);

// A pointer position in CSS pixels of the stage as a frame position.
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
