// The program's own cursor and its motion-blurred trail: translucent copies
// of the cursor sprite stamped every 3 pixels along the pointer's path of the
// last two frames, thinner the farther the pointer went.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

struct SpriteBank;  // sprites/sprite_bank.h

// Slot of the plain cursor; slot kCursorSlot + L is the cursor at blur
// level L (0..15).
constexpr int32_t kCursorSlot = 9;
constexpr int32_t kMaxBlurLevel = 15;
// Stamped size: the top-left 40 x 40 pixels of a 41 x 41 slot.
constexpr int32_t kStampSize = 40;

// What one frame's trail is made of.
struct TrailPlan {
  bool plain = true;      // one plain cursor at the pointer
  float Span = 0;         // distance to Trail[1] / 3 (0 when NoBlur is set)
  int32_t K = 0;          // Span rounded: the highest step number
  int32_t BlurLevel = 0;  // K capped at 15
  int32_t slot = kCursorSlot;
};

struct TrailStamp {
  int32_t slot;
  Point pos;  // top-left corner of the sprite on Q
};

TrailPlan PlanTrail(Point MousePos, Point Trail1, int16_t NoBlur);

// Position of step k of a blurred trail: t = k / Span divided in 64-bit
// floats, where k is exact, and the quotient rounded once to a 32-bit float
// (k is not first made a 32-bit float, which above 2^24 would round k
// itself); then Lerp from MousePos towards Trail1 per coordinate, rounded
// half to even.
Point TrailStepPos(Point MousePos, Point Trail1, float Span, int32_t k);

// The steps k of a blurred trail whose stamps touch a width x height target,
// as the range [first, last] (empty when first > last). Positions move
// monotonically with k along each axis, so the visible steps are one run and
// are found by bisection; a huge jump costs no time for the steps that fall
// outside the target.
struct StepRange {
  int32_t first;
  int32_t last;
};
StepRange VisibleTrailSteps(Point MousePos, Point Trail1, const TrailPlan& plan, int32_t width,
                            int32_t height);

// Calls visit(const TrailStamp&) for every stamp of the frame in drawing
// order: the plain cursor at MousePos, or steps K down to 0 (the one at the
// pointer last, on top).
template <class Visit>
void ForEachTrailStamp(Point MousePos, Point Trail1, int16_t NoBlur, Visit&& visit) {
  const TrailPlan plan = PlanTrail(MousePos, Trail1, NoBlur);
  if (plan.plain) {
    visit(TrailStamp{kCursorSlot, MousePos});
    return;
  }
  for (int32_t k = plan.K; k >= 0; --k)
    visit(TrailStamp{plan.slot, TrailStepPos(MousePos, Trail1, plan.Span, k)});
}

// The same stamps in the same order, leaving out the trail's steps that lie
// wholly outside a width x height target (they would draw nothing there);
// the plain cursor is visited wherever it is.
template <class Visit>
void ForEachVisibleTrailStamp(Point MousePos, Point Trail1, int16_t NoBlur, int32_t width,
                              int32_t height, Visit&& visit) {
  const TrailPlan plan = PlanTrail(MousePos, Trail1, NoBlur);
  if (plan.plain) {
    visit(TrailStamp{kCursorSlot, MousePos});
    return;
  }
  const StepRange r = VisibleTrailSteps(MousePos, Trail1, plan, width, height);
  for (int32_t k = r.last; k >= r.first; --k)
    visit(TrailStamp{plan.slot, TrailStepPos(MousePos, Trail1, plan.Span, k)});
}

// Stamps the cursor or its trail onto Q from the bank's slots 9 to 24: each
// stamp is the slot's mask with SRCAND, then its paint with SRCPAINT.
void DrawTrail(Surface& Q, const SpriteBank& bank, Point MousePos, Point Trail1, int16_t NoBlur);

}  // namespace tw
