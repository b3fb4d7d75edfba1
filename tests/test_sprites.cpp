#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "sprites/sprite_bank.h"

namespace tw {
namespace {

constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int kSize = 41;

// The bank as start-up leaves it; built once, only read by the tests.
struct StartedBank : SpriteBank {
  StartedBank() {
    InitDif(*this);
    InitCur(*this);
  }
};

const SpriteBank& Built() {
  static const StartedBank bank;
  return bank;
}

bool Opaque(const SpriteBank& b, int slot, int x, int y) {
  return b.DA(slot).Pixel(x, y) == kBlack;
}

bool Transparent(const SpriteBank& b, int slot, int x, int y) {
  return b.DA(slot).Pixel(x, y) == kWhite && b.DP(slot).Pixel(x, y) == kBlack;
}

// Fills a surface with a pattern in which no two neighbours are alike, so a
// stray write anywhere shows.
void Scribble(Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.SetPixel(
          x, y, (static_cast<uint32_t>(x * 7919 + y * 104729 + 12345) * 2654435761u) & 0x00FFFFFFu);
}

std::vector<uint32_t> Pixels(const Surface& s) {
  std::vector<uint32_t> v;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) v.push_back(s.Pixel(x, y));
  return v;
}

void Stamp(Surface& target, const SpriteBank& b, int slot, int x, int y) {
  BitBlt(target, x, y, 40, 40, b.DA(slot), 0, 0, SRCAND);
  BitBlt(target, x, y, 40, 40, b.DP(slot), 0, 0, SRCPAINT);
}

void ExpectFilled(const Surface& s, uint32_t colour, const char* what) {
  int wrong = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) wrong += s.Pixel(x, y) != colour;
  EXPECT_EQ(wrong, 0) << what;
}

// ---------------------------------------------------------------- bank

TEST(SpriteBank, TemplatesOfElementZero) {
  SpriteBank b;
  EXPECT_EQ(b.DA.UpperIndex(), 0);
  EXPECT_EQ(b.DP.UpperIndex(), 0);
  struct Case {
    const Surface& s;
    uint32_t back, ink;
    const char* name;
  } const cases[] = {
      {b.DA(0), kWhite, kBlack, "DA(0)"},
      {b.DP(0), kBlack, kWhite, "DP(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.s.Width(), kSize);
    EXPECT_EQ(c.s.Height(), kSize);
    EXPECT_EQ(static_cast<uint32_t>(c.s.back_color), c.back);
    EXPECT_EQ(static_cast<uint32_t>(c.s.fore_color), c.ink);
    EXPECT_EQ(static_cast<uint32_t>(c.s.fill_color), c.ink);
    EXPECT_TRUE(c.s.fill_solid);
    ExpectFilled(c.s, c.back, c.name);
  }
}

TEST(SpriteBank, SpawnedSlotStartsFromTheTemplatesAndStampsNothing) {
  SpriteBank b;
  b.Spawn();
  ASSERT_EQ(b.DP.UpperIndex(), 1);
  ASSERT_EQ(b.DA.UpperIndex(), 1);
  ExpectFilled(b.DA(1), kWhite, "new mask");
  ExpectFilled(b.DP(1), kBlack, "new paint");
  EXPECT_EQ(static_cast<uint32_t>(b.DA(1).fill_color), kBlack);
  EXPECT_EQ(static_cast<uint32_t>(b.DP(1).fore_color), kWhite);
  EXPECT_TRUE(b.DA(1).fill_solid && b.DP(1).fill_solid);

  Surface target(60, 60);
  Scribble(target);
  const std::vector<uint32_t> before = Pixels(target);
  Stamp(target, b, 1, 7, 9);
  EXPECT_EQ(Pixels(target), before);
}

TEST(SpriteBank, SpawnGrowsEachArrayFromItsOwnUpperIndex) {
  // With the arrays out of step, taking one array's index for both would
  // ask the other for an element that is not the next one.
  SpriteBank b;
  b.DP.AddElement(1);
  EXPECT_NO_THROW(b.Spawn());
  EXPECT_EQ(b.DP.UpperIndex(), 2);
  EXPECT_EQ(b.DA.UpperIndex(), 1);
}

TEST(SpriteBank, StartUpFillsSlotsOneToTwentyFourAndLeavesSlotZero) {
  const SpriteBank& b = Built();
  EXPECT_EQ(b.DA.UpperIndex(), 24);
  EXPECT_EQ(b.DP.UpperIndex(), 24);
  ExpectFilled(b.DA(0), kWhite, "DA(0)");
  ExpectFilled(b.DP(0), kBlack, "DP(0)");
  EXPECT_EQ(static_cast<uint32_t>(b.DA(0).fore_color), kBlack);
  EXPECT_EQ(static_cast<uint32_t>(b.DP(0).fore_color), kWhite);
  EXPECT_EQ(static_cast<uint32_t>(b.DP(0).fill_color), kWhite);

  // InitDif alone stops at slot 8, so the cursor lands in slot 9.
  SpriteBank d;
  InitDif(d);
  EXPECT_EQ(d.DA.UpperIndex(), 8);
  EXPECT_EQ(d.DP.UpperIndex(), 8);
}

// ---------------------------------------------------------------- hatches

// The 4x4 cells of the eight patterns, rows y mod 4 = 0..3, each row the
// pixels x mod 4 = 0..3, '1' white.
const char* const kTiles[8][4] = {
    {"1000", "0000", "0000", "0000"}, {"0000", "0001", "0000", "0100"},
    {"0010", "0000", "1010", "0000"}, {"0000", "0101", "0000", "0101"},
    {"1010", "0100", "1010", "0000"}, {"1000", "0101", "0010", "0101"},
    {"1010", "0100", "1010", "0101"}, {"1010", "0101", "1010", "0101"},
};

bool TileWhite(int pattern, int x, int y) { return kTiles[pattern][y % 4][x % 4] == '1'; }

TEST(Hatch, PaintMatchesTheTileOfItsPattern) {
  const SpriteBank& b = Built();
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("hatch slot " + std::to_string(k));
    const Surface& dp = b.DP(k);
    int white = 0, mismatches = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const uint32_t v = dp.Pixel(x, y);
        white += v == kWhite;
        const uint32_t want = TileWhite(k - 1, x, y) ? kWhite : kBlack;
        if (v != want && ++mismatches <= 5)
          ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << v;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(white, 100 * k);
    // Every pixel of both surfaces, the last row and column too, is black or white.
    for (const Surface* s : {&b.DP(k), &b.DA(k)})
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const uint32_t v = s->Pixel(x, y);
          ASSERT_TRUE(v == kBlack || v == kWhite) << x << "," << y;
        }
  }
}

TEST(Hatch, MaskIsTheInverseInsideTheSquareAndWhiteBeyondIt) {
  const SpriteBank& b = Built();
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("hatch slot " + std::to_string(k));
    const Surface& da = b.DA(k);
    const Surface& dp = b.DP(k);
    int bad = 0, black = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bad += (da.Pixel(x, y) ^ dp.Pixel(x, y)) != kWhite;
        black += da.Pixel(x, y) == kBlack;
      }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(black, 100 * k);
    for (int t = 0; t < kSize; ++t) {
      EXPECT_EQ(da.Pixel(40, t), kWhite) << "column 40, y " << t;
      EXPECT_EQ(da.Pixel(t, 40), kWhite) << "row 40, x " << t;
    }
  }
}

TEST(Hatch, FallingDiagonalThatStartsLeftOfTheSurfaceIsClippedNotDropped) {
  // Pattern 5's line for j = 11 runs from (-4, 0) to (40, 44): it is the only
  // white line through (0, 4), (1, 5) .. (35, 39).
  const Surface& dp = Built().DP(6);
  for (int x = 0; x <= 35; ++x) EXPECT_EQ(dp.Pixel(x, x + 4), kWhite) << x;
  // The line for j = 20, (-40, 0) to (40, 80), keeps just its point (0, 40).
  EXPECT_EQ(dp.Pixel(0, 40), kWhite);
}

// ---------------------------------------------------------------- cursor

TEST(Cursor, FanOuterVertices) {
  const Point want[22] = {{21, 21}, {20, 22}, {19, 23}, {19, 24}, {18, 24}, {17, 25},
                          {16, 26}, {15, 26}, {14, 27}, {13, 27}, {11, 28}, {10, 28},
                          {9, 29},  {8, 29},  {7, 29},  {6, 29},  {5, 30},  {4, 30},
                          {2, 30},  {1, 30},  {0, 30},  {-1, 30}};
  for (int s = 0; s < 22; ++s) {
    const Point p = FanVertex(s);
    EXPECT_EQ(p, want[s]) << "step " << s << ": (" << p.x << ", " << p.y << ")";
  }
  EXPECT_EQ(FanAngle(0), 135.0f);
  EXPECT_EQ(FanAngle(21), 182.25f);
}

TEST(Cursor, SlotsNineToTwentyFourObeyTheSpriteRuleAndStayInTheirBox) {
  const SpriteBank& b = Built();
  for (int s = 9; s <= 24; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    int broken = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t m = b.DA(s).Pixel(x, y), p = b.DP(s).Pixel(x, y);
        broken += !((m == kBlack && p != kBlack) || (m == kWhite && p == kBlack));
        if (x > 21 || y > 30) outside += !Transparent(b, s, x, y);
      }
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(outside, 0);
  }
  EXPECT_TRUE(Opaque(Built(), 9, 0, 0));
}

TEST(Cursor, PaintIsTheGreyRamp) {
  const Surface& dp = Built().DP(9);
  auto grey = [&](int x, int y) {
    const uint32_t v = dp.Pixel(x, y);
    EXPECT_EQ(v, (v & 0xFF) * 0x010101u) << "not grey at " << x << "," << y;
    return static_cast<int>(v & 0xFF);
  };
  // Every opaque pixel carries one of the 21 levels 50, 60, .. 250.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (Opaque(Built(), 9, x, y)) {
        const int g = grey(x, y);
        EXPECT_TRUE(g >= 50 && g <= 250 && g % 10 == 0) << x << "," << y << ": " << g;
      }
  // Light along the vertical edge (the last triangles), the tip included.
  for (int y = 0; y <= 30; ++y) EXPECT_GE(grey(0, y), 240) << "x 0, y " << y;
  // Dark along the diagonal edge away from the tip.
  for (int t = 8; t <= 21; ++t) EXPECT_EQ(grey(t, t), 50) << "diagonal " << t;
  // The area is about that of the 47.25 degree sector of radius 30.
  int opaque = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) opaque += Opaque(Built(), 9, x, y);
  EXPECT_GT(opaque, 330);
  EXPECT_LT(opaque, 430);
}

TEST(Cursor, PixelsJustInsideTheArcCarryTheirTrianglesGrey) {
  // Points that lie strictly inside triangle i, next to its arc-side edge
  // (their pixel centres would lie on that edge): filled with its grey
  // 10 * i + 50, opaque in the mask, with no hole between fill and outline.
  struct Case {
    Point p;
    int triangle;
  } const cases[] = {{{20, 21}, 0}, {{19, 22}, 1}, {{17, 24}, 4}, {{16, 25}, 5}, {{14, 26}, 7}};
  const SpriteBank& b = Built();
  for (const Case& c : cases) {
    SCOPED_TRACE("pixel (" + std::to_string(c.p.x) + ", " + std::to_string(c.p.y) + ")");
    EXPECT_TRUE(Opaque(b, 9, c.p.x, c.p.y));
    EXPECT_EQ(b.DP(9).Pixel(c.p.x, c.p.y), static_cast<uint32_t>(10 * c.triangle + 50) * 0x010101u);
  }
}

TEST(Cursor, StampTouchesOnlyItsBoxAndDrawsTheCursor) {
  const SpriteBank& b = Built();
  Surface target(120, 100);
  Scribble(target);
  const std::vector<uint32_t> before = Pixels(target);
  const int X = 37, Y = 41;
  Stamp(target, b, 9, X, Y);
  for (int y = 0; y < target.Height(); ++y)
    for (int x = 0; x < target.Width(); ++x) {
      const uint32_t was = before[static_cast<size_t>(y) * target.Width() + x];
      const uint32_t now = target.Pixel(x, y);
      const bool in_box = x >= X && x <= X + 21 && y >= Y && y <= Y + 30;
      if (!in_box) {
        ASSERT_EQ(now, was) << "outside the box at " << x << "," << y;
      } else if (Opaque(b, 9, x - X, y - Y)) {
        ASSERT_EQ(now, b.DP(9).Pixel(x - X, y - Y)) << x << "," << y;
      } else {
        ASSERT_EQ(now, was) << "transparent pixel changed at " << x << "," << y;
      }
    }
  EXPECT_GE(target.Pixel(X, Y + 15) & 0xFF, 240u);
  EXPECT_EQ(target.Pixel(X + 15, Y + 15), 50u * 0x010101u);
}

// Whether slot s keeps the cursor pixel (x, y): slots 10..16 drop the pixels
// set in hatch slot s - 9, slots 17..24 keep only those set in slot 25 - s.
bool LadderKeeps(const SpriteBank& b, int s, int x, int y) {
  if (s <= 16) return b.DP(s - 9).Pixel(x, y) != kWhite;
  return b.DP(25 - s).Pixel(x, y) == kWhite;
}

TEST(Ladder, EachSlotIsTheCursorCutByItsHatch) {
  const SpriteBank& b = Built();
  for (int s = 10; s <= 24; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const bool want = Opaque(b, 9, x, y) && LadderKeeps(b, s, x, y);
        if (Opaque(b, s, x, y) != want)
          ++wrong;
        else if (want && b.DP(s).Pixel(x, y) != b.DP(9).Pixel(x, y))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Ladder, MatchingSlotsSplitTheCursor) {
  const SpriteBank& b = Built();
  for (int i = 0; i <= 6; ++i) {
    SCOPED_TRACE("slots " + std::to_string(10 + i) + " and " + std::to_string(24 - i));
    int cursor = 0, bad = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int n = Opaque(b, 10 + i, x, y) + Opaque(b, 24 - i, x, y);
        if (Opaque(b, 9, x, y)) {
          ++cursor;
          bad += n != 1;
        } else {
          bad += n != 0;
        }
      }
    EXPECT_GT(cursor, 0);
    EXPECT_EQ(bad, 0);
  }
}

TEST(Ladder, LevelLKeepsSixteenMinusLSixteenths) {
  // Each 4x4 cell of the hatch tiling drops exactly L of its 16 pixels at
  // level L, so a cell holding m cursor pixels keeps between m - L and
  // 16 - L of them; the count over the cursor is bounded by the cell sums.
  const SpriteBank& b = Built();
  int cells[11][11] = {};
  int cursor = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (Opaque(b, 9, x, y)) {
        ++cells[y / 4][x / 4];
        ++cursor;
      }
  for (int L = 0; L <= 15; ++L) {
    SCOPED_TRACE("level " + std::to_string(L));
    int kept = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) kept += Opaque(b, 9 + L, x, y);
    int lo = 0, hi = 0;
    for (const auto& row : cells)
      for (int m : row) {
        lo += m > L ? m - L : 0;
        hi += m < 16 - L ? m : 16 - L;
      }
    EXPECT_GE(kept, lo);
    EXPECT_LE(kept, hi);
    const double share = static_cast<double>(kept) / cursor;
    EXPECT_NEAR(share, (16.0 - L) / 16.0, 0.05) << kept << " of " << cursor;
  }
}

}  // namespace
}  // namespace tw
