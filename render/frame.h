// The frame as the loop's drawing steps state it: what it is drawn from
// (the loop's state, Q, W, the sprite bank and NoBlur), the frame-rate text
// and where it goes, and ComposeFrameByCalls, the steps one call after the
// other. The rows composer (render/frame_rows.h) draws the same pixels and
// the loop (render/frame_loop.h) runs it; both stand on this file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "raster/surface.h"

namespace tw {

struct SpriteBank;  // sprites/sprite_bank.h

// The loop's state, created zero by the window's start-up.
struct LoopState {
  Point MousePos{};
  std::array<Point, 100> Trail{};  // earlier pointer positions, newest first
  int32_t Phase = 0, FrameCount = 0, Fps = 0, LastSecond = 0;
};

// What one frame draws with. NoBlur is the window's flag, read each frame.
struct FrameParts {
  Surface& Q;
  const Surface& W;
  const SpriteBank& bank;
  const int16_t& NoBlur;
};

// The frame-rate text "<Fps> fps", written into `buf` (the longest,
// "-2147483648 fps", fits), and where on Q its top-left corner goes.
std::string_view FpsText(int32_t Fps, std::array<char, 16>& buf);
constexpr Point kFpsTextAt{4, 4};

// The frame as the loop's drawing steps state it, one call after the other:
// SetBackColor clears Q to black, DrawWave draws the wave, DrawTrail the
// cursor or its trail, PrintAt the frame-rate text at kFpsTextAt over both.
// The loop draws the same pixels row by row (ComposeFrame,
// render/frame_rows.h).
void ComposeFrameByCalls(const FrameParts& f, const LoopState& s);

}  // namespace tw
