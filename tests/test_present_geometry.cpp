/*
 * Checks where a frame is placed in a window and how its pixels are written there. FitFrame picks
 * a whole-number scale and an offset; WindowToFrame uses that geometry to map pointer positions
 * back, and the row writers use it to fill a 32-bit pixel buffer. The writer tests compare buffers
 * with a plain per-pixel result or with another writer's output, and prefilled marker values
 * reveal writes outside the permitted area.
 */
#include <algorithm>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/present_geometry.h"
#include "platform/present_rows.h"

namespace tw {
namespace {

// Expected values list scale, x0, y0, frame size and window size. The scale is the smaller of the
// two whole quotients, but at least 1, and the offset is half the leftover, rounded down. For
// 1279x1000, 1279 / 640 gives 1, so x0 is 639 / 2 = 319 and y0 is 520 / 2 = 260. A window smaller
// than the frame gets offset 0 instead of a negative one, and a window side of zero or less counts
// as 1.
TEST(PresentGeometry, LargestWholeScaleCentredOnTheWindow) {
  struct Case {
    int32_t ww, wh;
    PresentGeometry want;
  } const cases[] = {
      {640, 480, {1, 0, 0, 640, 480, 640, 480}},
      {1024, 768, {1, 192, 144, 640, 480, 1024, 768}},
      {1280, 960, {2, 0, 0, 640, 480, 1280, 960}},
      {1920, 1080, {2, 320, 60, 640, 480, 1920, 1080}},
      {3840, 2160, {4, 640, 120, 640, 480, 3840, 2160}},
      {1279, 1000, {1, 319, 260, 640, 480, 1279, 1000}},  // one pixel short of x2
      {600, 400, {1, 0, 0, 640, 480, 600, 400}},          // smaller: top-left part
      {0, -5, {1, 0, 0, 640, 480, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFrame(c.ww, c.wh, 640, 480), c.want) << c.ww << "x" << c.wh;
  }
  // Exact means that the scaled frame fills the window with no border, whatever the scale.
  EXPECT_TRUE(FitFrame(640, 480, 640, 480).Exact());
  EXPECT_TRUE(FitFrame(1280, 960, 640, 480).Exact());
  EXPECT_FALSE(FitFrame(1920, 1080, 640, 480).Exact());
}

TEST(PresentGeometry, PointerMapsBackToTheFramePixelUnderIt) {
  const PresentGeometry g = FitFrame(1920, 1080, 640, 480);  // x2 at (320, 60)
  struct Case {
    Point window, frame;
    bool on_picture;
  } const cases[] = {
      {{320, 60}, {0, 0}, true},         {{321, 61}, {0, 0}, true},
      {{322, 62}, {1, 1}, true},         {{1599, 1019}, {639, 479}, true},
      {{0, 0}, {-160, -30}, false},      {{319, 59}, {-1, -1}, false},
      {{1600, 500}, {640, 220}, false},  {{800, 1020}, {240, 480}, false},
      {{1919, 1079}, {799, 509}, false},
  };
  for (const Case& c : cases) {
    // The offset is subtracted and the result divided by the scale, rounding down. Window x 319
    // gives -1 / 2, which must become -1: rounding towards zero would put a border pixel on frame
    // column 0.
    EXPECT_EQ(WindowToFrame(g, c.window), c.frame) << c.window.x << "," << c.window.y;
    EXPECT_EQ(g.Shows(c.window), c.on_picture) << c.window.x << "," << c.window.y;
  }
  const PresentGeometry one = FitFrame(640, 480, 640, 480);
  EXPECT_EQ(WindowToFrame(one, {123, -7}), (Point{123, -7}));
  // INT32_MIN - 320 does not fit in 32 bits, so the subtraction needs a wider type before halving
  // gives -1073741984.
  EXPECT_EQ(WindowToFrame(g, {INT32_MIN, INT32_MAX}), (Point{-1073741984, 1073741793}));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The image that WriteWindowImage should make, pixel by pixel from the
// geometry's definition.
std::vector<uint32_t> ExpectedImage(const Surface& f, const PresentGeometry& g, bool swap,
                                    uint32_t top) {
  // Starting from top alone makes the border black, with the requested top byte.
  std::vector<uint32_t> img(static_cast<size_t>(g.window_w) * g.window_h, top);
  for (int y = 0; y < g.window_h; ++y)
    for (int x = 0; x < g.window_w; ++x) {
      const int fx = x - g.x0, fy = y - g.y0;
      // Negative offsets must be skipped before the division, which truncates: at scale 2, -1 / 2
      // would be 0 and repeat the frame's first column in the border.
      if (fx < 0 || fy < 0 || fx >= g.frame_w * g.scale || fy >= g.frame_h * g.scale) continue;
      const uint32_t c = f.Pixel(fx / g.scale, fy / g.scale);
      // Swapping exchanges the low and third bytes and keeps the middle one, so 0x0A0B0C becomes
      // 0x0C0B0A.
      const uint32_t v = swap ? ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : c;
      img[static_cast<size_t>(y) * g.window_w + x] = top | (v & 0x00FFFFFFu);
    }
  return img;
}

TEST(PresentRows, ScaledPlacedAndBlackAroundInEitherOrder) {
  Surface frame(13, 9);  // a frame with padding beyond what is shown
  // The colour changes with both x and y, by a different step in each byte, so misplaced pixels
  // and wrong byte order show up.
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixel(x, y,
                     static_cast<uint32_t>(x * 0x010203 + y * 0x302010 + 0x0A0B0C) & 0xFFFFFF);
  struct Case {
    int32_t ww, wh;
  } const cases[] = {{12, 8}, {30, 20}, {37, 29}, {50, 24}, {7, 5}};
  // The sizes cover an exact fit, borders on both axes, uneven leftovers and a window too small
  // for the frame. For instance, 50x24 is limited by its height to x3 and leaves 7 columns on
  // either side.
  for (const Case& c : cases)
    for (bool swap : {true, false}) {
      const PresentGeometry g = FitFrame(c.ww, c.wh, 12, 8);
      const size_t pitch = static_cast<size_t>(c.ww) + 3;  // rows wider than the image
      // Written pixels carry the top byte 0xFF, so none can equal this marker.
      std::vector<uint32_t> buf(pitch * c.wh, 0xDEADBEEF);
      // The pitch is passed in bytes, hence the factor of 4.
      WriteWindowImage(frame, g, buf.data(), pitch * 4,
                       swap ? PixelOrder::kXRGB : PixelOrder::kXBGR, 0xFF000000u);
      const std::vector<uint32_t> want = ExpectedImage(frame, g, swap, 0xFF000000u);
      int wrong = 0;
      for (int y = 0; y < c.wh; ++y) {
        for (int x = 0; x < c.ww; ++x) wrong += buf[y * pitch + x] != want[y * c.ww + x];
        // The three spare pixels at the end of a row lie outside the image and must keep the
        // marker.
        for (size_t x = c.ww; x < pitch; ++x) wrong += buf[y * pitch + x] != 0xDEADBEEF;
      }
      EXPECT_EQ(wrong, 0) << c.ww << "x" << c.wh << (swap ? " swapped" : " as stored");
    }
}

TEST(PresentRows, RefusesAPlacementItCannotWriteAndTouchesNothing) {
  Surface frame(12, 8);
  const PresentGeometry good = FitFrame(36, 24, 12, 8);
  // Each copy spoils one field of a valid placement, so a refusal can be put down to that field.
  PresentGeometry zero_scale = good, left_of_window = good, above_window = good, negative = good;
  zero_scale.scale = 0;
  left_of_window.x0 = -1;
  above_window.y0 = -3;
  negative.frame_w = -12;
  for (const PresentGeometry& g : {zero_scale, left_of_window, above_window, negative}) {
    std::vector<uint32_t> buf(36 * 24, 7);
    EXPECT_THROW(WriteWindowImage(frame, g, buf.data(), 36 * 4, PixelOrder::kXRGB, 0),
                 std::invalid_argument);
    EXPECT_THROW(WriteFrameRows(frame, g, buf.data(), 36 * 4, PixelOrder::kXBGR, 0, 0, 24),
                 std::invalid_argument);
    // One count after both calls shows that neither wrote a pixel before throwing.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 7u), 36 * 24);
  }
  // Every placement FitFrame makes is one the writer takes.
  for (int32_t w : {0, 1, 639, 640, 641, 1280, 1919, 4000})
    for (int32_t h : {0, 1, 479, 480, 481, 960, 1081})
      EXPECT_TRUE(FitFrame(w, h, kShownWidth, kShownHeight).Valid()) << w << "x" << h;
}

TEST(PresentRows, ABandOfRowsWritesOnlyThoseRows) {
  Surface frame(12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) frame.SetPixel(x, y, static_cast<uint32_t>(y * 16 + x));
  const PresentGeometry g = FitFrame(36, 24, 12, 8);  // x3
  std::vector<uint32_t> whole(36 * 24), band(36 * 24, 7);
  WriteWindowImage(frame, g, whole.data(), 36 * 4, PixelOrder::kXBGR, 0);
  // The end row is exclusive. At x3, window row 4 is the second copy of frame row 1 and row 10 the
  // second copy of frame row 3, so the band both starts and ends inside a repeated group.
  WriteWindowRows(frame, g, band.data(), 36 * 4, PixelOrder::kXBGR, 0, 4, 11);  // mid-row start
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 36; ++x) {
      const uint32_t want = (y >= 4 && y < 11) ? whole[y * 36 + x] : 7u;
      ASSERT_EQ(band[y * 36 + x], want) << x << "," << y;
    }
}

// Every swap this processor runs agrees with the pixel-by-pixel definition
// at every length around its vector widths, from any alignment, and writes
// nothing past the row.
TEST(PresentRows, EverySwapVariantMatchesThePlainSwap) {
  // The largest offset, 7, plus the longest run, 140, reads up to index 146, which stays inside
  // this buffer.
  std::vector<uint32_t> src(140 + 8);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = static_cast<uint32_t>(i * 0x9E3779B1u) ^ 0x5A000000u;  // top byte set too
  // This has to stop the test, since front() on an empty vector is undefined.
  ASSERT_FALSE(SwapVariants().empty());
  EXPECT_STREQ(SwapVariants().front().name, SwapKind());
#if defined(__aarch64__)
  EXPECT_STREQ(SwapKind(), "neon");  // every 64-bit ARM processor has it
#endif
  for (const SwapVariant& v : SwapVariants())
    for (uint32_t top : {0u, 0xFF000000u})
      for (int off = 0; off < 8; ++off)
        for (int n = 0; n <= 140; ++n) {
          std::vector<uint32_t> dst(150, 0xDEADBEEF);
          v.fn(dst.data() + off, src.data() + off, n, top);
          int wrong = 0;
          for (int i = 0; i < 150; ++i) {
            uint32_t want = 0xDEADBEEF;
            if (i >= off && i < off + n) {
              const uint32_t c = src[i];
              // The source's own top byte must be dropped and replaced by top; the runs with top 0
              // would expose any of it left behind.
              want = top | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            }
            wrong += dst[i] != want;
          }
          ASSERT_EQ(wrong, 0) << v.name << " n=" << n << " offset " << off << " top " << top;
        }
}

// Only the frame's pixels: over an image that already holds another frame
// with its border, the result is the whole image of this frame; over
// anything else, the border is left as it was.
TEST(PresentRows, FrameRowsLeaveTheBorderAsItWas) {
  Surface a(13, 9), b(13, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) {
      a.SetPixel(x, y, static_cast<uint32_t>(x * 0x010203 + y * 0x302010) & 0xFFFFFF);
      b.SetPixel(x, y, static_cast<uint32_t>(x * 0x0F0E0D + y * 0x0A0B0C + 7) & 0xFFFFFF);
    }
  const int32_t sizes[][2] = {{12, 8}, {30, 20}, {37, 29}, {50, 24}, {7, 5}, {41, 27}};
  for (const auto& sz : sizes)
    for (PixelOrder order : {PixelOrder::kXRGB, PixelOrder::kXBGR}) {
      const PresentGeometry g = FitFrame(sz[0], sz[1], 12, 8);
      const size_t n = static_cast<size_t>(sz[0]) * sz[1];
      std::vector<uint32_t> reused(n), want(n), fresh(n, 0xDEADBEEF);
      WriteWindowImage(a, g, reused.data(), sz[0] * 4, order, 0xFF000000u);
      // The buffer holds frame a with its border, and only the frame area is rewritten. Equality
      // with a full image of b therefore shows that no pixel of a remains and that the border is
      // still intact.
      WriteFrameRows(b, g, reused.data(), sz[0] * 4, order, 0xFF000000u, 0, g.window_h);
      WriteWindowImage(b, g, want.data(), sz[0] * 4, order, 0xFF000000u);
      EXPECT_EQ(reused, want) << sz[0] << "x" << sz[1];
      // No border was ever drawn in this buffer, so pixels outside the frame must still hold the
      // marker.
      WriteFrameRows(b, g, fresh.data(), sz[0] * 4, order, 0xFF000000u, 0, g.window_h);
      int wrong = 0;
      for (int y = 0; y < sz[1]; ++y)
        for (int x = 0; x < sz[0]; ++x) {
          // The right and bottom edges are exclusive. For 41x27 the scale is 3 and the offset (2,
          // 1), so the frame covers columns 2 to 37 and rows 1 to 24.
          const bool inside = x >= g.x0 && y >= g.y0 && x < g.x0 + g.frame_w * g.scale &&
                              y < g.y0 + g.frame_h * g.scale;
          const size_t i = static_cast<size_t>(y) * sz[0] + x;
          wrong += fresh[i] != (inside ? want[i] : 0xDEADBEEF);
        }
      EXPECT_EQ(wrong, 0) << sz[0] << "x" << sz[1] << ": pixels outside the frame written";
    }
}

}  // namespace
}  // namespace tw
