#include "render/frame_loop.h"

#include <cmath>
#include <cstddef>

#include "helpers/mainm.h"
#include "render/frame_rows.h"

namespace tw {
namespace {

// Counters wrap from 2^31 - 1 to -2^31.
int32_t Increment(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u); }

}  // namespace

int32_t WholeSeconds(double seconds) { return SaturateToInt32(std::floor(seconds)); }

void RunFrame(Backend& b, const FrameParts& f, LoopState& s) {
  b.GetCursorPos(&s.MousePos);
  // The present of the top-left 640 x 480 of Q: where the desktop can, it
  // takes Q's rows as they are written, and shows them once Q is whole.
  if (b.StartPresent(f.Q)) {
    ComposeFrame(f, s, &b);
    b.FinishPresent(f.Q);
  } else {
    ComposeFrame(f, s);
    b.Present(f.Q);
  }

  for (size_t i = s.Trail.size() - 1; i >= 1; --i) s.Trail[i] = s.Trail[i - 1];
  s.Trail[0] = s.MousePos;

  // Two separate readings: a second that turns between them goes unseen.
  if (WholeSeconds(b.SecondsSinceMidnight()) != s.LastSecond) {
    s.Fps = s.FrameCount;
    s.FrameCount = 0;
  }
  s.LastSecond = WholeSeconds(b.SecondsSinceMidnight());

  s.Phase = Increment(s.Phase);
  s.FrameCount = Increment(s.FrameCount);

  b.PumpMessages();
  b.SleepEx(1, true);
}

void FrameLoop(Backend& b, const FrameParts& f, LoopState& s) {
  for (;;) RunFrame(b, f, s);
}

}  // namespace tw
