#include "render/trail.h"

#include <cmath>

#include "helpers/mainm.h"
#include "sprites/sprite_bank.h"

namespace tw {
namespace {

// First k in [lo, hi] where pred holds, for a pred that is false up to some
// step and true from there on; hi + 1 when it never holds.
template <class Pred>
int64_t FirstTrue(int64_t lo, int64_t hi, Pred pred) {
  int64_t end = hi + 1;
  while (lo < end) {
    const int64_t mid = lo + (end - lo) / 2;
    if (pred(static_cast<int32_t>(mid)))
      end = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Steps of [0, K] whose coordinate c(k), monotone in k, lies in [lo, hi].
template <class Coord>
void ClipAxis(int64_t K, int32_t lo, int32_t hi, Coord c, int64_t* first, int64_t* last) {
  int64_t a, b;
  if (c(0) <= c(static_cast<int32_t>(K))) {  // non-decreasing
    a = FirstTrue(0, K, [&](int32_t k) { return c(k) >= lo; });
    b = FirstTrue(0, K, [&](int32_t k) { return c(k) > hi; }) - 1;
  } else {  // non-increasing
    a = FirstTrue(0, K, [&](int32_t k) { return c(k) <= hi; });
    b = FirstTrue(0, K, [&](int32_t k) { return c(k) < lo; }) - 1;
  }
  if (a > *first) *first = a;
  if (b < *last) *last = b;
}

void Stamp(Surface& Q, const SpriteBank& bank, const TrailStamp& s) {
  BitBlt(Q, s.pos.x, s.pos.y, kStampSize, kStampSize, bank.DA(s.slot), 0, 0, SRCAND);
  BitBlt(Q, s.pos.x, s.pos.y, kStampSize, kStampSize, bank.DP(s.slot), 0, 0, SRCPAINT);
}

}  // namespace

TrailPlan PlanTrail(Point MousePos, Point Trail1, int16_t NoBlur) {
  TrailPlan p;
  if (NoBlur != 0) return p;
  // The differences are taken exactly: far-apart 32-bit positions would
  // overflow a 32-bit subtraction.
  const double dx = static_cast<double>(static_cast<int64_t>(MousePos.x) - Trail1.x);
  const double dy = static_cast<double>(static_cast<int64_t>(MousePos.y) - Trail1.y);
  const double sq = dx * dx + dy * dy;
  p.Span = static_cast<float>(std::sqrt(sq) / 3.0);
  if (p.Span == 0) return p;
  p.plain = false;
  p.K = RoundHalfEven(static_cast<double>(p.Span));
  p.BlurLevel = p.K <= kMaxBlurLevel ? p.K : kMaxBlurLevel;
  p.slot = p.BlurLevel + kCursorSlot;
  return p;
}

Point TrailStepPos(Point MousePos, Point Trail1, float Span, int32_t k) {
  const float t = static_cast<float>(static_cast<double>(k) / static_cast<double>(Span));
  const float x = Lerp(static_cast<float>(MousePos.x), static_cast<float>(Trail1.x), t);
  const float y = Lerp(static_cast<float>(MousePos.y), static_cast<float>(Trail1.y), t);
  return {RoundHalfEven(x), RoundHalfEven(y)};
}

StepRange VisibleTrailSteps(Point MousePos, Point Trail1, const TrailPlan& plan, int32_t width,
                            int32_t height) {
  int64_t first = 0, last = plan.K;
  if (plan.plain) return {0, -1};
  const auto x = [&](int32_t k) { return TrailStepPos(MousePos, Trail1, plan.Span, k).x; };
  const auto y = [&](int32_t k) { return TrailStepPos(MousePos, Trail1, plan.Span, k).y; };
  // A stamp at X covers X .. X + 39: it touches the target for
  // -39 <= X <= width - 1.
  ClipAxis(plan.K, 1 - kStampSize, width - 1, x, &first, &last);
  ClipAxis(plan.K, 1 - kStampSize, height - 1, y, &first, &last);
  if (first > last) return {0, -1};
  return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

void DrawTrail(Surface& Q, const SpriteBank& bank, Point MousePos, Point Trail1, int16_t NoBlur) {
  ForEachVisibleTrailStamp(MousePos, Trail1, NoBlur, Q.Width(), Q.Height(),
                           [&](const TrailStamp& s) { Stamp(Q, bank, s); });
}

}  // namespace tw
