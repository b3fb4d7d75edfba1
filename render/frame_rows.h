// The frame written row by row. ComposeFrame plans the frame once: where
// each strip of the wave lands, the stamps of the trail that land on Q in
// drawing order, and the frame-rate text. It then writes Q from the top row
// to the bottom one, each row whole: the strips with black beside them, the
// stamps (mask, then paint), the text. The pixels are those of
// ComposeFrameByCalls (render/frame.h), padding included.
#pragma once

#include <cstdint>

#include "platform/backend.h"
#include "render/frame.h"

namespace tw {

// Which way ComposeFrame drew the frame: by rows, or, for a frame the plan
// cannot hold (a trail with more stamps than a 641 x 481 Q shows, sprite
// slots of differing sizes), by the calls.
enum class ComposedBy { kRows, kCalls };

// The frame of ComposeFrameByCalls, the same pixels of Q, padding included,
// written row by row: each row gets its strips and the black beside them,
// its stamps and its text while it is in cache. This is what the loop draws.
// Given a desktop whose StartPresent has said yes, each band of kBandRows
// finished rows goes on to its PresentRows while it is still in the cache.
ComposedBy ComposeFrame(const FrameParts& f, const LoopState& s, Backend* present = nullptr);

// The rows of Q handed to the present at a time: Q's band and the window
// image's rows it makes stay within the first-level cache together.
constexpr int32_t kBandRows = 8;

}  // namespace tw
