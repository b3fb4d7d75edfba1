// The endless frame loop: read the pointer, compose the frame in the back
// buffer Q, present it, keep the position history and the frame-rate
// counters, let the window messages run and sleep 1 ms. It reaches the
// desktop only through the Backend, so tests drive it with a scripted one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/backend.h"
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

// The clock's seconds rounded down to a whole number (0 for NaN, saturated
// to the 32-bit range).
int32_t WholeSeconds(double seconds);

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

// One frame: pointer, composition, present, history, counters, messages,
// sleep, in that order.
void RunFrame(Backend& b, const FrameParts& f, LoopState& s);

// RunFrame forever; the process ends inside PumpMessages.
[[noreturn]] void FrameLoop(Backend& b, const FrameParts& f, LoopState& s);

}  // namespace tw
