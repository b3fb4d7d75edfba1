#include <cstdint>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/wave.h"
#include "tests/test_render_fixture.h"

namespace tw {
namespace {

using testing::PhotoPixel;

TEST(WaveOffset, KnownStrips) {
  struct Case {
    int32_t strip, phase, offset;
  } const cases[] = {
      {0, 0, 0},     // angle 0
      {22, 0, 15},   // 88
      {45, 0, 0},    // 180: the sine is a hair below 0
      {67, 0, -15},  // 268
      // Products within a millionth of a half: the float angle path and the
      // program's own degree divisor decide them.
      {7, 2, 8},     // 30: just above 7.5
      {37, 2, 8},    // 150
      {52, 2, -7},   // 210: just above -7.5
      {82, 2, -7},   // 330
      {37, 362, 7},  // 510: just below 7.5, not the 8 of 150
      // 4 * i + Phase wraps: strip 0 stays near +2^31, strip 3 jumps to
      // -2^31 + 1, and the sign of the offset flips.
      {0, INT32_MAX - 10, 14},
      {3, INT32_MAX - 10, -14},
      {100, INT32_MAX - 10, 13},
      {160, INT32_MIN, -9},  // -2^31 + 640 is exact in a float
  };
  for (const Case& c : cases)
    EXPECT_EQ(WaveOffset(c.strip, c.phase), c.offset)
        << "strip " << c.strip << " phase " << c.phase;
}

TEST(WaveOffset, StaysWithinFifteen) {
  for (int32_t phase : {0, 1, 359, 1000000, 16777216, 123456789, INT32_MAX, INT32_MIN, -77})
    for (int32_t i = 0; i < kWaveStrips; ++i) {
      const int32_t d = WaveOffset(i, phase);
      EXPECT_GE(d, -15);
      EXPECT_LE(d, 15);
    }
}

// Q after DrawWave on a black Q, pixel by pixel: every strip shows its own
// columns of W moved down by its offset, black where it does not reach.
void ExpectStrips(const Surface& Q, int32_t phase) {
  int bad = 0;
  for (int32_t i = 0; i < kWaveStrips; ++i) {
    const int32_t d = WaveOffset(i, phase);
    for (int x = 4 * i; x < 4 * i + 4 && x < Q.Width(); ++x)
      for (int y = 0; y < Q.Height(); ++y) {
        const int src = y - d;
        // W's column 640 is black like its row 480; strips take rows 0..479.
        const uint32_t want = (src >= 0 && src < 480 && x < 640) ? PhotoPixel(x, src) : 0;
        if (Q.Pixel(x, y) != want && ++bad <= 5)
          ADD_FAILURE() << "phase " << phase << " strip " << i << " at (" << x << ", " << y
                        << "): " << Q.Pixel(x, y) << " want " << want;
      }
  }
  EXPECT_EQ(bad, 0);
}

TEST(DrawWave, StripsAndBlackBands) {
  Surface W(641, 481), Q(641, 481);
  testing::FillPhoto(W);
  for (int32_t phase : {0, 2, 40, 362, INT32_MAX - 10}) {
    SetBackColor(Q, 0);
    DrawWave(Q, W, phase);
    ExpectStrips(Q, phase);
  }
}

TEST(DrawWave, BandsOfTheHighAndLowStrips) {
  Surface W(641, 481), Q(641, 481);
  testing::FillPhoto(W);
  SetBackColor(Q, 0);
  DrawWave(Q, W, 0);
  // Strip 22 (x 88..91) is 15 down: rows 0..14 black, the photo from row 15.
  EXPECT_EQ(Q.Pixel(88, 14), 0u);
  EXPECT_EQ(Q.Pixel(91, 0), 0u);
  EXPECT_EQ(Q.Pixel(88, 15), PhotoPixel(88, 0));
  EXPECT_EQ(Q.Pixel(91, 479), PhotoPixel(91, 464));
  // Strip 67 (x 268..271) is 15 up: the photo's rows 0..14 cut off, rows
  // 465..479 black.
  EXPECT_EQ(Q.Pixel(268, 0), PhotoPixel(268, 15));
  EXPECT_EQ(Q.Pixel(271, 464), PhotoPixel(271, 479));
  EXPECT_EQ(Q.Pixel(268, 465), 0u);
  EXPECT_EQ(Q.Pixel(271, 479), 0u);
}

TEST(DrawWave, DrawsAStripBeyondTheShownArea) {
  // The 161st strip starts at x = 640: it lands on Q's extra column, which
  // the present leaves out. Fill W's column 640 to see it copied.
  Surface W(641, 481), Q(641, 481);
  testing::FillPhoto(W);
  for (int y = 0; y < 480; ++y) W.SetPixel(640, y, 0x00ABCDEF);
  SetBackColor(Q, 0);
  DrawWave(Q, W, 0);
  const int32_t d = WaveOffset(160, 0);  // angle 640: sin(280 deg) * 15
  EXPECT_EQ(d, -15);
  EXPECT_EQ(Q.Pixel(640, 0), 0x00ABCDEFu);
  EXPECT_EQ(Q.Pixel(640, 464), 0x00ABCDEFu);
  EXPECT_EQ(Q.Pixel(640, 465), 0u);
  EXPECT_EQ(Q.Pixel(639, 0), PhotoPixel(639, 15));  // strip 159, angle 636
}

}  // namespace
}  // namespace tw
