// The frame written row by row. ComposeFrame (render/frame_loop.h) plans the
// frame once: where each strip of the wave lands, the stamps of the trail
// that land on Q in drawing order, and the frame-rate text. It then writes Q
// from the top row to the bottom one, each row whole: black, the strips, the
// stamps (mask, then paint), the text. The pixels are those of
// ComposeFrameByCalls, padding included.
#pragma once

#include <cstdint>

#include "render/frame_loop.h"
#include "render/wave.h"

namespace tw {

// How the wave's strips lie: `count` strips of `width` columns side by side
// from x = 0, strip i from the same columns of W, moved by WaveOffset(i,
// Phase), and drawn from strip 0 up or, `reversed`, from the last one down.
// The default is the frame's own; the others exist to be measured against it
// (a frame must not slow down because its strips are laid out differently).
struct StripLayout {
  int32_t count = kWaveStrips;
  int32_t width = kWaveStripWidth;
  bool reversed = false;
};

constexpr int32_t kMaxLayoutStrips = 1024;

// ComposeFrame with the strips laid out as `layout` says. Throws
// std::invalid_argument for a layout of more than kMaxLayoutStrips strips or
// strips narrower than one column.
void ComposeFrameWithStrips(const FrameParts& f, const LoopState& s, const StripLayout& layout);

// DrawWave for any layout, one BitBlt per strip: what the rows are compared
// with. With the default layout it is DrawWave.
void DrawStrips(Surface& Q, const Surface& W, int32_t Phase, const StripLayout& layout);

}  // namespace tw
