// InitCur: the cursor, a fan of 21 grey triangles from the tip (0, 0), and
// its fade ladder, fifteen copies cut with the hatch slots.
#include <cmath>
#include <cstdint>

#include "helpers/mainm.h"
#include "sprites/sprite_bank.h"

namespace tw {

namespace {

constexpr int kFanSteps = 21;
constexpr double kRadius = 30.0;

// One rung of the ladder, four whole-surface transfers in this order: the
// cursor's paint copied into slot n and ANDed with `paint_cut`, then the
// cursor's mask copied and ORed with `mask_cut` (two surfaces of a hatch slot).
void CutCopy(SpriteBank& bank, int n, int c, const Surface& paint_cut, const Surface& mask_cut) {
  BitBlt(bank.DP(n), 0, 0, kSpriteSize, kSpriteSize, bank.DP(c), 0, 0, SRCCOPY);
  BitBlt(bank.DP(n), 0, 0, kSpriteSize, kSpriteSize, paint_cut, 0, 0, SRCAND);
  BitBlt(bank.DA(n), 0, 0, kSpriteSize, kSpriteSize, bank.DA(c), 0, 0, SRCCOPY);
  BitBlt(bank.DA(n), 0, 0, kSpriteSize, kSpriteSize, mask_cut, 0, 0, SRCPAINT);
}

}  // namespace

float FanAngle(int32_t step) {
  // 135 and 2.25 * step are exact in a float; the sum is formed in 32 bits.
  return 135.0f + 2.25f * static_cast<float>(step);
}

Point FanVertex(int32_t step) {
  const float r = DegToRad(FanAngle(step));
  const double s = std::sin(static_cast<double>(r));
  const double c = std::cos(static_cast<double>(r));
  return {RoundHalfEven(kRadius * s), RoundHalfEven(-kRadius * c)};
}

void InitCur(SpriteBank& bank) {
  bank.Spawn();
  const int c = bank.DP.UpperIndex();

  // The fan: each triangle is drawn over the shared edge of the one before,
  // the same three points on the paint (in its grey) and on the mask (in the
  // template's black).
  for (int32_t i = 0; i < kFanSteps; ++i) {
    Surface& paint = bank.DP(c);
    SetForeColor(paint, GrayRGB(10 * i + 50));
    SetFillColor(paint, GetForeColor(paint));
    const Point a = FanVertex(i);
    const Point b = FanVertex(i + 1);
    FillTriangle(paint, 0, 0, a.x, a.y, b.x, b.y);
    FillTriangle(bank.DA(c), 0, 0, a.x, a.y, b.x, b.y);
  }

  // First half: the paint keeps the grey where hatch slot p is clear, and
  // the mask turns white where it is set.
  for (int32_t i = 0; i <= 6; ++i) {
    bank.Spawn();
    const int n = bank.DP.UpperIndex();
    const int p = i + 1;
    CutCopy(bank, n, c, bank.DA(p), bank.DP(p));
  }
  // Second half: the cursor is kept only where hatch slot p is set.
  for (int32_t i = 0; i <= 7; ++i) {
    bank.Spawn();
    const int n = bank.DP.UpperIndex();
    const int p = 8 - i;
    CutCopy(bank, n, c, bank.DP(p), bank.DA(p));
  }
}

}  // namespace tw
