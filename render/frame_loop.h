// The endless frame loop: read the pointer, compose the frame in the back
// buffer Q, present it, keep the position history and the frame-rate
// counters, let the window messages run and sleep 1 ms. It reaches the
// desktop only through the Backend, so tests drive it with a scripted one.
#pragma once

#include <cstdint>

#include "platform/backend.h"
#include "render/frame.h"

namespace tw {

// The clock's seconds rounded down to a whole number (0 for NaN, saturated
// to the 32-bit range).
int32_t WholeSeconds(double seconds);

// One frame: pointer, composition, present, history, counters, messages,
// sleep, in that order.
void RunFrame(Backend& b, const FrameParts& f, LoopState& s);

// RunFrame forever; the process ends inside PumpMessages.
[[noreturn]] void FrameLoop(Backend& b, const FrameParts& f, LoopState& s);

}  // namespace tw
