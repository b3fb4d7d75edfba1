#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/trail.h"
#include "tests/test_render_fixture.h"

namespace tw {
namespace {

using testing::kBlock;
using testing::SlotColour;

struct StampRun {
  int32_t slot = -1;  // the one slot of all stamps, -1 if they differ
  std::vector<Point> pos;
};

StampRun Stamps(Point mouse, Point trail1, int16_t noblur) {
  StampRun r;
  bool first = true;
  ForEachTrailStamp(mouse, trail1, noblur, [&](const TrailStamp& s) {
    if (first)
      r.slot = s.slot;
    else if (r.slot != s.slot)
      r.slot = -1;
    first = false;
    r.pos.push_back(s.pos);
  });
  return r;
}

std::vector<Point> Column(int x, int y_from, int y_to, int step) {
  std::vector<Point> v;
  for (int y = y_from; step > 0 ? y <= y_to : y >= y_to; y += step) v.push_back({x, y});
  return v;
}

TEST(TrailStamps, WorkedCases) {
  struct Case {
    const char* name;
    Point mouse, trail1;
    int32_t K, slot;
    std::vector<Point> pos;
    // clang-format off
  } const cases[] = {
      {"span 2/3: one pixel beyond Trail[1]", {100, 100}, {102, 100}, 1, 10,
       {{103, 100}, {100, 100}}},
      {"distance 5", {100, 100}, {103, 104}, 2, 11, {{104, 105}, {102, 102}, {100, 100}}},
      {"distance 50: capped slot, 18 stamps", {100, 100}, {130, 140}, 17, 24,
       {{131, 141}, {129, 138}, {127, 136}, {125, 134}, {123, 131}, {122, 129},
        {120, 126}, {118, 124}, {116, 122}, {114, 119}, {113, 117}, {111, 114},
        {109, 112}, {107, 110}, {105, 107}, {104, 105}, {102, 102}, {100, 100}}},
      {"45 straight down: first stamp on Trail[1]", {200, 100}, {200, 145}, 15, 24,
       Column(200, 145, 100, -3)},
      {"47 down: one beyond", {200, 100}, {200, 147}, 16, 24, Column(200, 148, 100, -3)},
      {"45 straight up", {200, 145}, {200, 100}, 15, 24, Column(200, 100, 145, 3)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrailPlan plan = PlanTrail(c.mouse, c.trail1, 0);
    EXPECT_FALSE(plan.plain);
    EXPECT_EQ(plan.K, c.K);
    EXPECT_EQ(plan.slot, c.slot);
    EXPECT_EQ(plan.BlurLevel, c.slot - 9);
    const StampRun r = Stamps(c.mouse, c.trail1, 0);
    EXPECT_EQ(r.slot, c.slot);
    EXPECT_EQ(r.pos, c.pos);
  }
}

TEST(TrailStamps, FirstFramesRunFromTheCorner) {
  // Trail[1] is still (0, 0) in the first two frames.
  const TrailPlan plan = PlanTrail({320, 240}, {0, 0}, 0);
  EXPECT_EQ(plan.Span, static_cast<float>(400.0 / 3.0));
  EXPECT_EQ(plan.K, 133);
  const StampRun r = Stamps({320, 240}, {0, 0}, 0);
  EXPECT_EQ(r.slot, 24);
  ASSERT_EQ(r.pos.size(), 134u);
  EXPECT_EQ(r.pos.front(), (Point{1, 1}));
  EXPECT_EQ(r.pos.back(), (Point{320, 240}));
  for (size_t i = 1; i < r.pos.size(); ++i) {  // steps of 3 along the line
    EXPECT_GE(r.pos[i].x - r.pos[i - 1].x, 2);
    EXPECT_LE(r.pos[i].x - r.pos[i - 1].x, 3);
    EXPECT_GE(r.pos[i].y - r.pos[i - 1].y, 1);
    EXPECT_LE(r.pos[i].y - r.pos[i - 1].y, 2);
  }
}

TEST(TrailStamps, PlainCursorCases) {
  struct Case {
    const char* name;
    Point mouse, trail1;
    int16_t noblur;
    bool plain;  // drawn on the plain path (Span not used)
  } const cases[] = {
      {"NoBlur on a fast move", {300, 200}, {0, 0}, -1, true},
      {"NoBlur on a huge jump", {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, -1, true},
      {"not moved", {300, 200}, {300, 200}, 0, true},
      {"not moved, off the surface", {-5000, 70000}, {-5000, 70000}, 0, true},
      {"one pixel", {300, 200}, {301, 200}, 0, false},
      {"one pixel up", {300, 200}, {300, 199}, 0, false},
      {"one pixel each way", {300, 200}, {299, 201}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanTrail(c.mouse, c.trail1, c.noblur).plain, c.plain);
    const StampRun r = Stamps(c.mouse, c.trail1, c.noblur);
    EXPECT_EQ(r.slot, 9);
    EXPECT_EQ(r.pos, std::vector<Point>{c.mouse});
  }
}

bool Touches(Point p, int w, int h) {
  return p.x > -kStampSize && p.y > -kStampSize && p.x < w && p.y < h;
}

TEST(TrailStamps, VisibleStampsAreExactlyThoseThatTouchTheTarget) {
  struct Case {
    Point mouse, trail1;
    // clang-format off
  } const cases[] = {
      {{100, 100}, {130, 140}},       {{320, 240}, {0, 0}},
      {{-300, -300}, {900, 700}},     {{900, 700}, {-300, -300}},
      {{-100, 200}, {-60, 200}},      // all outside, left
      {{-100, 200}, {-20, 200}},      // runs in from the left
      {{700, -50}, {-80, 530}},       // diagonal across
      {{320, -200000}, {320, 200000}},  // long vertical through the middle
      {{-150000, 240}, {150000, 260}},
      {{5, 5}, {5, 5}},               // plain
      {{1000, 1000}, {2000, 3000}},   // all outside, right
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.mouse.x << "," << c.mouse.y << " -> " << c.trail1.x << "," << c.trail1.y);
    std::vector<TrailStamp> all, shown;
    ForEachTrailStamp(c.mouse, c.trail1, 0, [&](const TrailStamp& s) {
      if (Touches(s.pos, 641, 481) || PlanTrail(c.mouse, c.trail1, 0).plain) all.push_back(s);
    });
    ForEachVisibleTrailStamp(c.mouse, c.trail1, 0, 641, 481,
                             [&](const TrailStamp& s) { shown.push_back(s); });
    ASSERT_EQ(shown.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(shown[i].slot, all[i].slot);
      EXPECT_EQ(shown[i].pos, all[i].pos);
    }
  }
}

TEST(TrailStamps, HugeJumpsAreSafe) {
  // Corner to corner of the 32-bit plane: the exact distance is about
  // 6.07e9, K about 2.02e9. Only the stamps near the target are visited.
  const Point far[][2] = {
      {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}},
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
      {{INT32_MIN, 240}, {INT32_MAX, 240}},
      {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}},
  };
  for (const auto& f : far) {
    const TrailPlan plan = PlanTrail(f[0], f[1], 0);
    EXPECT_FALSE(plan.plain);
    EXPECT_GT(plan.K, 1000000000);
    EXPECT_EQ(plan.slot, 24);
    int visits = 0;
    ForEachVisibleTrailStamp(f[0], f[1], 0, 641, 481, [&](const TrailStamp& s) {
      ++visits;
      EXPECT_TRUE(Touches(s.pos, 641, 481)) << s.pos.x << "," << s.pos.y;
    });
    EXPECT_LT(visits, 100000);
    // The far end and the pointer end are computed without overflow.
    EXPECT_EQ(TrailStepPos(f[0], f[1], plan.Span, 0), f[0]);
  }
}

// Q filled grey, then DrawTrail with the test bank: the pixels say which
// slot landed where.
struct TrailPicture : ::testing::Test {
  testing::TestBank tb;
  Surface Q{641, 481};
  static constexpr uint32_t kGrey = 0x00404040;
  void SetUp() override { SetBackColor(Q, static_cast<Colour>(kGrey)); }
  // Stamps that show: their colour on their 4 x 4 block, grey elsewhere.
  void ExpectOnly(const std::vector<std::pair<Point, int>>& stamps) {
    int bad = 0;
    for (int y = 0; y < Q.Height(); ++y)
      for (int x = 0; x < Q.Width(); ++x) {
        uint32_t want = kGrey;
        for (const auto& [p, slot] : stamps)  // later stamps lie on top
          if (x >= p.x && x < p.x + kBlock && y >= p.y && y < p.y + kBlock) want = SlotColour(slot);
        if (Q.Pixel(x, y) != want && ++bad <= 5)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << Q.Pixel(x, y) << " want "
                        << want;
      }
    EXPECT_EQ(bad, 0);
  }
};

TEST_F(TrailPicture, PlainCursorAtThePointer) {
  DrawTrail(Q, tb.bank, {300, 200}, {0, 0}, -1);
  ExpectOnly({{{300, 200}, 9}});
}

TEST_F(TrailPicture, SubPixelMoveLooksLikeThePlainCursor) {
  DrawTrail(Q, tb.bank, {300, 200}, {299, 201}, 0);
  ExpectOnly({{{300, 200}, 9}});
}

TEST_F(TrailPicture, StampsOverlapWithThePointerOnTop) {
  // Span 2/3: slot 10 at (103, 100), then at (100, 100).
  DrawTrail(Q, tb.bank, {100, 100}, {102, 100}, 0);
  ExpectOnly({{{103, 100}, 10}, {{100, 100}, 10}});
  // The distance 5 run overlaps itself; the pointer's stamp is drawn last.
  SetBackColor(Q, static_cast<Colour>(kGrey));
  DrawTrail(Q, tb.bank, {100, 100}, {103, 104}, 0);
  ExpectOnly({{{104, 105}, 11}, {{102, 102}, 11}, {{100, 100}, 11}});
}

TEST_F(TrailPicture, ClippedAtTheEdges) {
  // From off the top-left to just inside; the stamps partly outside are
  // clipped, the ones wholly outside draw nothing.
  DrawTrail(Q, tb.bank, {1, -2}, {-30, -2}, 0);
  std::vector<std::pair<Point, int>> want;
  ForEachTrailStamp({1, -2}, {-30, -2}, 0, [&](const TrailStamp& s) {
    want.push_back({s.pos, s.slot});
  });
  EXPECT_EQ(want.size(), 11u);
  ExpectOnly(want);
}

}  // namespace
}  // namespace tw
