// Line and polygon rasterization on surfaces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/surface.h"

namespace tw {
namespace {

// Three values that differ from each other, so a pixel read back tells which step wrote it last:
// nothing, the pen or the fill.
constexpr uint32_t kBack = 0x00000000, kFore = 0x000000FF, kFill = 0x0000FF00;

// The pixels of the colour over the whole storage: one in the padding after
// a row shows with x >= Width().
std::vector<Point> Lit(const Surface& s, uint32_t colour) {
  std::vector<Point> v;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Pitch(); ++x)
      if (s.Row(y)[x] == colour) v.push_back({x, y});
  return v;
}

// Text, so that a failed comparison prints the coordinates themselves: {1, 2}, {2, 2} becomes
// "(1,2)(2,2)", and an empty list an empty string.
std::string Show(const std::vector<Point>& v) {
  std::string out;
  for (const Point& p : v) {
    out += '(';
    out += std::to_string(p.x);
    out += ',';
    out += std::to_string(p.y);
    out += ')';
  }
  return out;
}

// (x, y) in row order, as Lit lists them.
std::vector<Point> Sorted(std::vector<Point> v) {
  std::sort(v.begin(), v.end(),
            [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return v;
}

// Leaves fill_solid as it is: a test that calls Polygon sets the flag itself.
void Prepare(Surface& s) {
  SetBackColor(s, static_cast<Colour>(kBack));
  SetForeColor(s, static_cast<Colour>(kFore));
  SetFillColor(s, static_cast<Colour>(kFill));
}

TEST(DrawLine, StepsAlongTheMajorAxisAndRoundsHalvesToTheSmallerPixel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float x1, y1, x2, y2;
    std::vector<Point> want;
    // clang-format off
  } const cases[] = {
      {"horizontal, last point drawn", 1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {"horizontal, reversed", 5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {"vertical", 3, 0, 3, 3, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"rising diagonal", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {"shallow: y = 0.5 at x = 2 goes up", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {"shallow reversed: the same pixels", 4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {"shallow falling: y = 2.5 goes to 2", 0, 3, 4, 2, {{2, 2}, {3, 2}, {4, 2}, {0, 3}, {1, 3}}},
      {"steep: x = 0.5 at y = 2 goes left", 0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {"steep reversed", 1, 4, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {"zero length", 2, 2, 2, 2, {{2, 2}}},
      {"zero length off the surface", -1, 2, -1, 2, {}},
      {"end points round halves to even", 0.5f, 0.5f, 2.5f, 0.5f, {{0, 0}, {1, 0}, {2, 0}}},
      {"1.5 rounds to 2", 1.5f, 1.5f, 3.5f, 1.5f, {{2, 2}, {3, 2}, {4, 2}}},
      {"-0.5 to 0.4 is one pixel", -0.5f, 0, 0.4f, 0, {{0, 0}}},
      {"clipped at the top-left, not shifted", -3, -3, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {"clipped at the bottom-right", 5, 5, 9, 9, {{5, 5}, {6, 6}, {7, 7}}},
      {"across the whole surface", -2, 1, 10, 1,
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
      {"wholly outside", -5, 0, -1, 7, {}},
      {"beside the surface", 8, 0, 8, 7, {}},
      {"passes the corner outside", -1, 2, 2, -1, {{1, 0}, {0, 1}}},
      {"far end points stay exact", -1e9f, 0, 1e9f, 2,
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
      {"far diagonal", -1e9f, -1e9f, 1e9f, 1e9f,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
      {"not a number", nan, 0, 3, 3, {}},
      {"infinite", 0, 0, inf, 0, {}},
      {"beyond 32-bit pixels", 0, 1, 3e9f, 1, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Surface s(8, 8);
    Prepare(s);
    DrawLine(s, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Show(Lit(s, kFore)), Show(Sorted(c.want))) << c.what;
    EXPECT_EQ(Lit(s, kBack).size() + Lit(s, kFore).size(), size_t{8} * s.Pitch()) << c.what;
  }
}

TEST(DrawLine, ClippingDropsPixelsWithoutMovingTheOthers) {
  // Each line is drawn on a 41 x 41 surface and, shifted by 50, on a larger
  // one that holds it whole: the small picture must be the larger one's
  // window.
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 2000; ++iter) {
    const int x1 = pick(-45, 85), y1 = pick(-45, 85), x2 = pick(-45, 85), y2 = pick(-45, 85);
    Surface s(41, 41), big(180, 180);
    Prepare(s);
    Prepare(big);
    DrawLine(s, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
             static_cast<float>(y2));
    DrawLine(big, static_cast<float>(x1 + 50), static_cast<float>(y1 + 50),
             static_cast<float>(x2 + 50), static_cast<float>(y2 + 50));
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < s.Pitch(); ++x)  // the padding stays the back colour
        ASSERT_EQ(s.Row(y)[x], x < 41 ? big.Pixel(x + 50, y + 50) : kBack)
            << "line " << x1 << "," << y1 << " to " << x2 << "," << y2 << " at " << x << "," << y;
    // The whole line on the larger surface: one pixel per step, both ends in.
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
    ASSERT_EQ(static_cast<int>(Lit(big, kFore).size()), n);
    ASSERT_EQ(big.Pixel(x1 + 50, y1 + 50), kFore);
    ASSERT_EQ(big.Pixel(x2 + 50, y2 + 50), kFore);
  }
}

// Whether pixel (x, y) is inside the polygon, decided on its own at the
// integer point (x, y), even-odd: a point on a left edge counts as inside, on
// a right edge outside; top edges in, bottom edges out.
bool PointInside(const std::vector<Point>& p, int x, int y) {
  // Counts the edges that cross row y at or to the left of x; an odd count is inside. In the
  // triangle (0, 0), (6, 0), (0, 6) the point (4, 1) has just the left edge behind it and is
  // inside, while (5, 1) lies on the hypotenuse, counts that too and is outside.
  int crossings = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    // The index wraps, so the last vertex is joined to the first.
    const Point& b = p[(i + 1) % p.size()];
    // A horizontal edge has no single crossing with a row; its neighbours settle what happens
    // there.
    if (a.y == b.y) continue;
    const Point& top = a.y < b.y ? a : b;
    const Point& bot = a.y < b.y ? b : a;
    // The top row of an edge belongs to it and the bottom row does not, so where one edge ends and
    // the next goes on downwards, the shared vertex is counted once and not twice.
    if (y < top.y || y >= bot.y) continue;
    // The test multiplies by ey, which is positive here, instead of dividing, so it is exact. It
    // needs 64 bits: with vertices a million pixels out the products reach about 10^12.
    const int64_t ex = int64_t{bot.x} - top.x, ey = int64_t{bot.y} - top.y;
    // crossing x <= x
    if ((int64_t{y} - top.y) * ex + int64_t{top.x} * ey <= int64_t{x} * ey) ++crossings;
  }
  return crossings % 2 == 1;
}

// The expected picture: the interior by the rule above, then the outline as
// lines between the vertices.
void ReferencePolygon(Surface& s, const std::vector<Point>& p) {
  // The interior comes first because the rule counts points on left and top edges as inside; the
  // outline drawn afterwards has to cover them.
  if (s.fill_solid && p.size() >= 3)
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        if (PointInside(p, x, y)) s.SetPixel(x, y, static_cast<uint32_t>(s.fill_color));
  // The outline relies on DrawLine, which has its own tests above. Two points give the same line
  // there and back.
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    DrawLine(s, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
             static_cast<float>(b.y));
  }
}

// Rows of the picture as characters: '.' back, 'o' outline, '#' interior.
// The padding after a row, which the drawing must leave as the back colour
// made it, is shown only where it holds anything else, after a '|'.
std::vector<std::string> Picture(const Surface& s) {
  auto shown = [](uint32_t v) {
    return v == kFore ? 'o' : v == kFill ? '#' : v == kBack ? '.' : '?';
  };
  std::vector<std::string> rows;
  for (int y = 0; y < s.Height(); ++y) {
    std::string r, padding;
    bool written = false;
    for (int x = 0; x < s.Width(); ++x) r += shown(s.Row(y)[x]);
    for (int x = s.Width(); x < s.Pitch(); ++x) {
      padding += shown(s.Row(y)[x]);
      written = written || s.Row(y)[x] != kBack;
    }
    rows.push_back(written ? r + '|' + padding : r);
  }
  return rows;
}

// The expected pictures are written out by hand and so do not depend on PointInside. For the
// collinear points the edges there and back cross each row at the same x, so the count is 0 or 2
// and nothing is filled.
TEST(Polygon, PixelsAreSampledAtTheirIntegerPoints) {
  struct Case {
    const char* what;
    std::vector<Point> pts;
    std::vector<std::string> want;
    // clang-format off
  } const cases[] = {
      // The points of x + y = 5 lie inside the hypotenuse x + y = 6, so the
      // interior reaches the outline with no gap (sampled at the centres,
      // those pixels would lie on the edge and stay out).
      {"hypotenuse on the right",
       {{0, 0}, {6, 0}, {0, 6}},
       {"ooooooo.",
        "o####o..",
        "o###o...",
        "o##o....",
        "o#o.....",
        "oo......",
        "o.......",
        "........"}},
      // Mirrored: the points of x + y = 5 lie outside, left of the
      // hypotenuse, and nothing spills past the outline.
      {"hypotenuse on the left",
       {{6, 0}, {6, 6}, {0, 6}},
       {"......o.",
        ".....oo.",
        "....o#o.",
        "...o##o.",
        "..o###o.",
        ".o####o.",
        "ooooooo.",
        "........"}},
      {"rectangle",
       {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
       {"........",
        ".ooooo..",
        ".o###o..",
        ".o###o..",
        ".ooooo..",
        "........",
        "........",
        "........"}},
      {"all vertices the same point", {{3, 3}, {3, 3}, {3, 3}},
       {"........", "........", "........", "...o....", "........", "........", "........",
        "........"}},
      {"collinear: no interior", {{0, 0}, {2, 2}, {4, 4}},
       {"o.......", ".o......", "..o.....", "...o....", "....o...", "........", "........",
        "........"}},
      {"two points: a line there and back", {{1, 6}, {6, 6}},
       {"........", "........", "........", "........", "........", "........", ".oooooo.",
        "........"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Surface s(8, 8);
    Prepare(s);
    s.fill_solid = true;
    Polygon(s, c.pts.data(), static_cast<int>(c.pts.size()));
    EXPECT_EQ(Picture(s), c.want) << c.what;
  }
}

TEST(Polygon, TransparentFillDrawsTheOutlineOnly) {
  Surface s(8, 8);
  Prepare(s);
  s.fill_solid = false;
  const Point p[] = {{6, 0}, {6, 6}, {0, 6}};
  Polygon(s, p, 3);
  EXPECT_TRUE(Lit(s, kFill).empty());
  // The right edge has 7 pixels, the bottom row 6 more without the shared corner, and the
  // hypotenuse 5 more without its two ends.
  EXPECT_EQ(Lit(s, kFore).size(), 7u + 6u + 5u);
}

// The reference tests each surface pixel by itself and so needs no clipping of the interior,
// however far out the vertices are.
TEST(Polygon, VerticesOutsideTheSurfaceAreClipped) {
  struct Case {
    const char* what;
    std::vector<Point> pts;
  } const cases[] = {
      {"vertex at x = -1", {{-1, 0}, {30, 12}, {4, 40}}},
      {"vertex at x = -1, on the top-left corner row", {{-1, -1}, {20, 3}, {3, 25}}},
      {"cursor-like sector from the corner", {{0, 0}, {-1, 22}, {14, 17}}},
      {"far outside every edge", {{-1000000, -5}, {1000000, 20}, {5, 1000000}}},
      {"covers the surface", {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}},
      {"wholly outside", {{-30, -30}, {-2, -30}, {-2, -1}}},
      {"crossing itself", {{-10, -10}, {50, 50}, {50, -10}, {-10, 50}}},
  };
  for (const Case& c : cases) {
    Surface s(41, 41), want(41, 41);
    Prepare(s);
    Prepare(want);
    // ReferencePolygon reads the flag too, so it must be set on both surfaces.
    s.fill_solid = want.fill_solid = true;
    Polygon(s, c.pts.data(), static_cast<int>(c.pts.size()));
    ReferencePolygon(want, c.pts);
    EXPECT_EQ(Picture(s), Picture(want)) << c.what;
  }
}

// Coordinates reach 15 pixels beyond each side of the surface. Polygons may cross themselves or
// repeat a vertex; the even-odd rule covers both.
TEST(Polygon, MatchesTheIntegerPointRuleOnRandomPolygons) {
  std::mt19937 rng(31337);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 1500; ++iter) {
    std::vector<Point> pts(static_cast<size_t>(pick(3, 7)));
    // A braced list is evaluated from left to right, so x is drawn before y and the sequence of
    // numbers stays the same.
    for (Point& p : pts) p = {pick(-15, 55), pick(-15, 55)};
    Surface s(41, 41), want(41, 41);
    Prepare(s);
    Prepare(want);
    s.fill_solid = want.fill_solid = true;
    Polygon(s, pts.data(), static_cast<int>(pts.size()));
    ReferencePolygon(want, pts);
    // The message lists the vertices, so a failing polygon can be copied into a table of fixed
    // cases.
    ASSERT_EQ(Picture(s), Picture(want)) << "iteration " << iter << ": " << Show(pts);
  }
}

}  // namespace
}  // namespace tw
