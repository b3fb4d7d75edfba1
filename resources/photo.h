// The program's one way to its photograph, the same on every build: the
// pixels that the build decoded from resources/photo.jpg (tools/photo_pixels)
// and compiled in. No build decodes a JPEG when the program runs.
#pragma once

#include "raster/surface.h"

namespace tw {

// The photograph's size: what tools/photo_pixels writes and LoadPhoto reads.
constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

// Draws the 640x480 photograph into W from its top-left corner; what lies
// outside W is dropped, and W's pixels beyond the photograph are left alone.
// Throws std::runtime_error when the compiled-in pixels are not 640x480 RGB.
void LoadPhoto(Surface& W);

}  // namespace tw
