// The endless frame loop: read the pointer, compose the frame in the back
// buffer Q, present it, keep the position history and the frame-rate
// counters, let the window messages run and sleep 1 ms. It reaches the
// desktop only through the Backend, so tests drive it with a scripted one.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"
#include "platform/surface.h"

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

// Clears Q to black, draws the wave, the cursor or its trail, and the
// frame-rate text "<Fps> fps" at (4, 4) over both.
void ComposeFrame(const FrameParts& f, const LoopState& s);

// One frame: pointer, composition, present, history, counters, messages,
// sleep, in that order.
void RunFrame(Backend& b, const FrameParts& f, LoopState& s);

// RunFrame forever; the process ends inside PumpMessages.
[[noreturn]] void FrameLoop(Backend& b, const FrameParts& f, LoopState& s);

}  // namespace tw
