// InitDif: the eight 4x4-periodic hatch patterns, drawn as groups of lines on
// a black paint surface, then inverted into the mask's top-left 40x40 square.
#include <cstdint>

#include "sprites/sprite_bank.h"

namespace tw {

namespace {

constexpr Colour kBlack = 0x00000000;
constexpr Colour kWhite = 0x00FFFFFF;

// A coordinate of a line as base + per_j * j.
struct Lin {
  int32_t base;
  int32_t per_j;
  int32_t At(int32_t j) const { return base + per_j * j; }
};

struct Line {
  Lin x1, y1, x2, y2;
};

// For j = 0 .. last, the group's lines are drawn in order, in its colour.
struct LineGroup {
  int pattern;
  Colour colour;
  int32_t last;
  int count;
  Line lines[3];
};

constexpr Lin C(int32_t v) { return {v, 0}; }

// The line groups in drawing order. A line (a, 0)-(0, a) is the rising
// diagonal x + y = a; the black groups then clear whole columns (and rows)
// of what the white ones drew.
constexpr LineGroup kGroups[] = {
    // 0: single dots 4 pixels apart.
    {0, kWhite, 10, 1, {{C(0), {0, 4}, C(40), {0, 4}}}},
    {0,
     kBlack,
     10,
     3,
     {{{1, 4}, C(0), {1, 4}, C(40)}, {{2, 4}, C(0), {2, 4}, C(40)}, {{3, 4}, C(0), {3, 4}, C(40)}}},
    // 1: every other pixel of the diagonals x + y = 0 mod 4.
    {1, kWhite, 20, 1, {{{0, 4}, C(0), C(0), {0, 4}}}},
    {1, kBlack, 20, 1, {{{0, 2}, C(0), {0, 2}, C(40)}}},
    // 2: even grid less the dots at x = y = 0 mod 4.
    {2, kWhite, 10, 2, {{{2, 4}, C(0), {2, 4}, C(40)}, {C(0), {2, 4}, C(40), {2, 4}}}},
    {2, kBlack, 20, 2, {{{1, 2}, C(0), {1, 2}, C(40)}, {C(0), {1, 2}, C(40), {1, 2}}}},
    // 3: odd grid.
    {3, kWhite, 40, 1, {{{0, 2}, C(0), C(0), {0, 2}}}},
    {3, kBlack, 20, 1, {{{0, 2}, C(0), {0, 2}, C(40)}}},
    // 4: checkerboard less every fourth row and column.
    {4, kWhite, 40, 1, {{{0, 2}, C(0), C(0), {0, 2}}}},
    {4, kBlack, 10, 2, {{{3, 4}, C(0), {3, 4}, C(40)}, {C(0), {3, 4}, C(40), {3, 4}}}},
    // 5: crossing diagonals; the falling one x - y = 40 - 4j starts left of
    // the surface from j = 11 on and is clipped there.
    {5, kWhite, 20, 2, {{{0, 4}, C(0), C(0), {0, 4}}, {{40, -4}, C(0), C(40), {0, 4}}}},
    // 6: checkerboard less (3, 1) of each cell.
    {6, kWhite, 40, 1, {{{0, 2}, C(0), C(0), {0, 2}}}},
    {6, kBlack, 10, 1, {{{3, 4}, C(0), {3, 4}, C(40)}}},
    {6, kWhite, 20, 1, {{{2, 4}, C(0), C(0), {2, 4}}}},
    // 7: checkerboard.
    {7, kWhite, 40, 1, {{{0, 2}, C(0), C(0), {0, 2}}}},
};

// Draws pattern p's groups in table order, setting each group's colour first.
void DrawPattern(Surface& paint, int pattern) {
  const LineGroup* g = kGroups;
  const LineGroup* end = kGroups + sizeof kGroups / sizeof kGroups[0];
  for (; g != end; ++g) {
    if (g->pattern != pattern) continue;
    SetForeColor(paint, g->colour);
    for (int32_t j = 0; j <= g->last; ++j) {
      for (int n = 0; n < g->count; ++n) {
        const Line& l = g->lines[n];
        DrawLine(paint, static_cast<float>(l.x1.At(j)), static_cast<float>(l.y1.At(j)),
                 static_cast<float>(l.x2.At(j)), static_cast<float>(l.y2.At(j)));
      }
    }
  }
}

}  // namespace

void InitDif(SpriteBank& bank) {
  for (int p = 0; p <= 7; ++p) {
    bank.Spawn();
    const int k = bank.DP.UpperIndex();
    Surface& paint = bank.DP(k);
    SetBackColor(paint, kBlack);
    DrawPattern(paint, p);
    BitBlt(bank.DA(k), 0, 0, 40, 40, paint, 0, 0, SRCINVERT);
  }
}

}  // namespace tw
