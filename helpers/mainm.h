// Small stateless helpers shared by the drawing code: angle conversion,
// colour builders, interpolation, and thin wrappers over text and polygons.
#pragma once

#include <cstdint>
#include <string_view>

#include "raster/surface.h"

namespace tw {

// Degrees to radians through the divisor 57.29577866666166 (not 180 / pi),
// the quotient rounded to a 32-bit float.
float DegToRad(float a);

// Clamps each level to 0..255 and packs red + 256 * green + 65536 * blue.
Colour ClampRGB(int32_t r, int32_t g, int32_t b);
Colour GrayRGB(int32_t v);

// Draws text with its top-left corner at (x, y) in the surface's font and fore
// colour. Characters outside 7-bit ASCII are drawn as '?'.
void PrintAt(Surface& target, int32_t x, int32_t y, std::string_view text);

// Fills and outlines the triangle of the three points, in argument order.
void FillTriangle(Surface& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3);

// a + (b - a) * t in 64-bit steps, rounded to a 32-bit float.
float Lerp(float a, float b, float t);

// Rounds to the nearest integer, halves to even; values beyond the 32-bit
// range saturate and NaN gives 0, so no conversion is undefined.
int32_t RoundHalfEven(double v);

// A whole-valued double as a 32-bit integer: beyond the range it saturates
// and NaN gives 0.
int32_t SaturateToInt32(double whole);

}  // namespace tw
