// The waving background: the photograph copied onto the back buffer in 161
// vertical strips of 4 columns, each moved up or down by a sine of its column
// and the frame counter.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

// Number of strips drawn per frame; the last one (x = 640) lies outside the
// presented 640 x 480 area.
constexpr int32_t kWaveStrips = 161;
constexpr int32_t kWaveStripWidth = 4;
constexpr int32_t kWaveStripHeight = 480;

// Vertical offset of strip i (0..160) at the given phase, -15..15:
// the angle 4 * i + Phase wraps as a 32-bit integer, goes through a 32-bit
// float and DegToRad, and its 64-bit sine times 15 is rounded half to even.
int32_t WaveOffset(int32_t i, int32_t Phase);

// Copies the strips of W onto Q, each at its offset. Q is expected to be
// cleared first: rows a strip leaves uncovered keep what Q had.
void DrawWave(Surface& Q, const Surface& W, int32_t Phase);

}  // namespace tw
