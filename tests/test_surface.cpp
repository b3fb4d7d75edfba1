// Surfaces, block transfers and surface arrays.
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "raster/font.h"
#include "raster/surface.h"
#include "tests/surface_reference.h"

namespace tw {
namespace {

using testing::Apply;
using testing::Storage;

// Distinct values everywhere, padding included, seeded so that two surfaces
// differ.
void Scribble(Surface& s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Pitch(); ++x) s.Row(y)[x] = static_cast<uint32_t>(rng());
}

// The transfer done one pixel at a time against a copy of the source taken
// first: every destination pixel asks whether it lies in the rectangle and
// its source pixel on the source.
void ReferenceBlt(Surface& dest, int x, int y, int w, int h, const Surface& src, int sx, int sy,
                  RasterOp op) {
  std::vector<uint32_t> snap = Storage(src);
  for (int dy = 0; dy < dest.Height(); ++dy)
    for (int dx = 0; dx < dest.Width(); ++dx) {
      const int64_t c = int64_t{dx} - x, r = int64_t{dy} - y;
      if (c < 0 || r < 0 || c >= w || r >= h) continue;
      const int64_t ssx = sx + c, ssy = sy + r;
      if (ssx < 0 || ssy < 0 || ssx >= src.Width() || ssy >= src.Height()) continue;
      const uint32_t sv = snap[static_cast<size_t>(ssy) * src.Pitch() + ssx];
      dest.SetPixel(dx, dy, Apply(op, dest.Pixel(dx, dy), sv));
    }
}

TEST(Surface, StartsBlackAndSetBackColorClearsEveryPixel) {
  Surface s(17, 5);
  EXPECT_EQ(s.Width(), 17);
  EXPECT_EQ(s.Height(), 5);
  EXPECT_GE(s.Pitch(), 17);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(s.Pixel(x, y), 0u);
  s.SetPixel(16, 4, 0x123456);
  SetBackColor(s, 0x00ABCDEF);
  EXPECT_EQ(s.back_color, 0x00ABCDEF);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(s.Pixel(x, y), 0x00ABCDEFu) << x << "," << y;
  // The other drawing state is left alone.
  SetForeColor(s, 0x0000FF);
  SetFillColor(s, 0x00FF00);
  SetBackColor(s, 0);
  EXPECT_EQ(GetForeColor(s), 0x0000FF);
  EXPECT_EQ(s.fill_color, 0x00FF00);
}

TEST(Surface, RejectsSizesOutOfRange) {
  EXPECT_THROW(Surface(0, 5), std::invalid_argument);
  EXPECT_THROW(Surface(5, -1), std::invalid_argument);
  EXPECT_THROW(Surface(100000, 1), std::invalid_argument);
  // Widths whose row rounding would overflow an int are refused before it.
  for (int w : {INT32_MAX, INT32_MAX - 15, INT32_MIN})
    EXPECT_THROW(Surface(w, 1), std::invalid_argument) << w;
  EXPECT_THROW(Surface(1, INT32_MAX), std::invalid_argument);
  EXPECT_NO_THROW(Surface(16384, 1));
}

TEST(BitBlt, EachOperationWorksOnThePixelBits) {
  const uint32_t dv = 0xFF00F0F0u, sv = 0x0F0FCC33u;  // the top byte takes part too
  struct Case {
    RasterOp op;
    uint32_t want;
  } const cases[] = {{SRCCOPY, sv}, {SRCAND, dv & sv}, {SRCPAINT, dv | sv}, {SRCINVERT, dv ^ sv}};
  for (const Case& c : cases) {
    Surface d(6, 4), s(6, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) d.SetPixel(x, y, dv), s.SetPixel(x, y, sv);
    s.SetPixel(0, 0, 0x11);  // outside the source rectangle
    BitBlt(d, 2, 1, 3, 2, s, 1, 1, c.op);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
        ASSERT_EQ(d.Pixel(x, y), in ? c.want : dv) << c.op << " at " << x << "," << y;
      }
  }
}

TEST(BitBlt, ClipsAtEveryEdgeOfBothSurfaces) {
  // dest 13 x 7, src 9 x 11 (odd sizes, so the rows have padding).
  struct Case {
    int x, y, w, h, sx, sy;
  } const cases[] = {
      {0, 0, 13, 7, 0, 0},         // larger than the source
      {-3, 2, 6, 3, 0, 0},         // off the destination's left
      {10, 1, 8, 3, 0, 0},         // off its right
      {2, -4, 3, 6, 0, 0},         // off its top
      {2, 5, 3, 6, 0, 0},          // off its bottom
      {-5, -5, 30, 30, -2, -3},    // over every edge, source negative too
      {1, 1, 5, 5, -4, 0},         // source off its left
      {1, 1, 5, 5, 6, 0},          // source off its right
      {1, 1, 5, 5, 0, -4},         // source off its top
      {1, 1, 5, 5, 0, 9},          // source off its bottom
      {13, 0, 5, 5, 0, 0},         // just right of the destination
      {0, 7, 5, 5, 0, 0},          // just below it
      {-5, 0, 5, 5, 0, 0},         // just left of it
      {0, 0, 5, 5, 9, 11},         // just past the source's corner
      {-100, -100, 50, 50, 0, 0},  // wholly outside
      {2, 2, 0, 3, 0, 0},          // empty
      {2, 2, 3, -1, 0, 0},         // negative height
      {INT_MAX, 0, INT_MAX, 5, 0, 0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
      {-2, -2, INT_MAX, INT_MAX, 0, 0},
      {1, 1, INT_MAX, INT_MAX, INT_MIN + 1, 2},
  };
  for (RasterOp op : {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT}) {
    for (const Case& c : cases) {
      Surface d(13, 7), s(9, 11), want(13, 7);
      Scribble(d, 1);
      Scribble(want, 1);
      Scribble(s, 2);
      const std::vector<uint32_t> src_before = Storage(s);
      BitBlt(d, c.x, c.y, c.w, c.h, s, c.sx, c.sy, op);
      ReferenceBlt(want, c.x, c.y, c.w, c.h, s, c.sx, c.sy, op);
      EXPECT_EQ(Storage(d), Storage(want)) << "op " << op << " at " << c.x << "," << c.y << " "
                                           << c.w << "x" << c.h << " from " << c.sx << "," << c.sy;
      EXPECT_EQ(Storage(s), src_before);
    }
  }
}

TEST(BitBlt, MatchesThePerPixelReferenceOnRandomRectangles) {
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 3000; ++iter) {
    const int dw = pick(1, 45), dh = pick(1, 12), sw = pick(1, 45), sh = pick(1, 12);
    Surface d(dw, dh), s(sw, sh), want(dw, dh);
    Scribble(d, static_cast<uint32_t>(iter));
    Scribble(want, static_cast<uint32_t>(iter));
    Scribble(s, static_cast<uint32_t>(iter) + 7777);
    const RasterOp op = static_cast<RasterOp>(pick(0, 3));
    // Widths of 1 to 8 and of the strips and stamps a frame uses are common.
    const int widths[] = {pick(-2, 60), pick(1, 8), 4, 40};
    const int x = pick(-50, 50), y = pick(-15, 15), w = widths[pick(0, 3)], h = pick(-2, 16);
    const int sx = pick(-50, 50), sy = pick(-15, 15);
    BitBlt(d, x, y, w, h, s, sx, sy, op);
    ReferenceBlt(want, x, y, w, h, s, sx, sy, op);
    ASSERT_EQ(Storage(d), Storage(want))
        << "iteration " << iter << ": op " << op << ", dest " << dw << "x" << dh << " at " << x
        << "," << y << " " << w << "x" << h << " from " << sw << "x" << sh << " at " << sx << ","
        << sy;
  }
}

TEST(BitBlt, OverlappingRectanglesOnOneSurfaceReadTheSourceFirst) {
  std::mt19937 rng(99);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The explicit shifts by one in each direction, then random ones.
  struct Case {
    int x, y, sx, sy;
  } shifts[] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1},
                {1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}};
  for (int iter = 0; iter < 800; ++iter) {
    const RasterOp op = static_cast<RasterOp>(iter % 4);
    Case c = iter < 8 * 4 ? shifts[iter / 4]
                          : Case{pick(-6, 20), pick(-6, 14), pick(-6, 20), pick(-6, 14)};
    const int w = iter < 32 ? 19 : pick(1, 24), h = iter < 32 ? 11 : pick(1, 14);
    Surface s(21, 13), want(21, 13);
    Scribble(s, static_cast<uint32_t>(iter));
    Scribble(want, static_cast<uint32_t>(iter));
    BitBlt(s, c.x, c.y, w, h, s, c.sx, c.sy, op);
    ReferenceBlt(want, c.x, c.y, w, h, want, c.sx, c.sy, op);
    ASSERT_EQ(Storage(s), Storage(want))
        << "iteration " << iter << ": op " << op << " to " << c.x << "," << c.y << " from " << c.sx
        << "," << c.sy << " " << w << "x" << h;
  }
}

TEST(SurfaceArray, AddedElementsCopyElementZerosStateWithABlankImage) {
  BitmapFont font{1, 1, nullptr};
  SurfaceArray a(41, 41);
  EXPECT_EQ(a.UpperIndex(), 0);
  Surface& e0 = a(0);
  SetBackColor(e0, 0x00FFFFFF);
  SetForeColor(e0, 0x00123456);
  SetFillColor(e0, 0x00654321);
  e0.fill_solid = true;
  e0.font = &font;
  SetBackColor(e0, 0x00FFFFFF);
  e0.SetPixel(3, 3, 0);  // element 0's picture is not copied

  a.AddElement(1);
  a.AddElement(2);
  EXPECT_EQ(a.UpperIndex(), 2);
  for (int i : {1, 2}) {
    const Surface& e = a(i);
    EXPECT_EQ(e.Width(), 41);
    EXPECT_EQ(e.Height(), 41);
    EXPECT_EQ(e.back_color, 0x00FFFFFF);
    EXPECT_EQ(e.fore_color, 0x00123456);
    EXPECT_EQ(e.fill_color, 0x00654321);
    EXPECT_TRUE(e.fill_solid);
    EXPECT_EQ(e.font, &font);
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) ASSERT_EQ(e.Pixel(x, y), 0x00FFFFFFu) << i;
  }
  // Elements are separate pictures.
  a(1).SetPixel(0, 0, 7);
  EXPECT_EQ(a(2).Pixel(0, 0), 0x00FFFFFFu);
  // Changing element 0 later does not reach the elements made before.
  SetForeColor(a(0), 0);
  EXPECT_EQ(a(1).fore_color, 0x00123456);
}

TEST(SurfaceArray, IndexesThatAreTakenOrMissingRaise) {
  SurfaceArray a(4, 4);
  EXPECT_THROW(a.AddElement(0), std::out_of_range);
  EXPECT_THROW(a.AddElement(2), std::out_of_range);
  EXPECT_THROW(a(1), std::out_of_range);
  EXPECT_THROW(a(-1), std::out_of_range);
  a.AddElement(1);
  EXPECT_NO_THROW(a(1));
  EXPECT_EQ(a.UpperIndex(), 1);
}

}  // namespace
}  // namespace tw
