/*
 * Checks the numeric and colour helpers and the filled triangle. Float results are compared for
 * exact equality, so a change of constant, precision or rounding order in a helper can fail a test
 * even when the result is off by one float step.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "helpers/mainm.h"
#include "raster/surface.h"

namespace tw {
namespace {

TEST(DegToRad, NearestFloatsOfTheUsualAngles) {
  EXPECT_EQ(DegToRad(180.0f), static_cast<float>(std::numbers::pi));
  EXPECT_EQ(DegToRad(90.0f), static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(DegToRad(30.0f), static_cast<float>(std::numbers::pi / 6));
  EXPECT_EQ(DegToRad(0.0f), 0.0f);
  for (float a : {1.0f, 30.0f, 135.0f, 182.25f, 1.5e7f}) EXPECT_EQ(DegToRad(-a), -DegToRad(a)) << a;
}

TEST(DegToRad, UsesTheProgramsOwnDivisor) {
  // 57.29577866666166 rather than 180 / pi: the two quotients round to
  // different floats for some angles, 5 degrees among them.
  const float a = 5.0f;
  EXPECT_EQ(DegToRad(a), static_cast<float>(static_cast<double>(a) / 57.29577866666166));
  EXPECT_NE(DegToRad(a), static_cast<float>(static_cast<double>(a) / (180.0 / std::numbers::pi)));
}

// A colour packs red in the low byte, then green, then blue. Channels are clamped to 0..255 before
// packing: (300, -5, 128) gives 255 + 0 + 65536 * 128. An unclamped channel would spill into its
// neighbours.
TEST(Colours, ClampAndGray) {
  struct Case {
    int32_t r, g, b;
    Colour want;
  } const cases[] = {
      {300, -5, 128, 255 + 65536 * 128},
      {-1, 256, 0, 255 * 256},
      {12, 34, 56, 12 + 256 * 34 + 65536 * 56},
      {255, 255, 255, 0x00FFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampRGB(c.r, c.g, c.b), c.want);
  EXPECT_EQ(GrayRGB(50), 50 * 0x010101);
  EXPECT_EQ(GrayRGB(250), 250 * 0x010101);
  EXPECT_EQ(GrayRGB(256), 0x00FFFFFF);
  EXPECT_EQ(GrayRGB(-7), 0);
}

// The factor t is not limited to 0..1: from 100 to 200 at 1.5 the result is 250, past the end.
TEST(Lerp, SixtyFourBitSteps) {
  struct Case {
    float a, b, t, want;
  } const cases[] = {
      {0, 10, 0.5f, 5}, {10, 20, 0.25f, 12.5f}, {100, 200, 1.5f, 250}, {3, 7, 0, 3}, {3, 7, 1, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(Lerp(c.a, c.b, c.t), c.want);
  // The difference is taken in 64 bits: with 32-bit floats b - a would round.
  const float a = 16777217.0f - 1.0f, b = -1.0f, t = 0.5f;
  EXPECT_EQ(Lerp(a, b, t), static_cast<float>((static_cast<double>(b) - a) * t + a));
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Values beyond int32_t stop at its
// limits, and NaN gives 0.
TEST(RoundHalfEven, HalvesAndRange) {
  struct Case {
    double v;
    int32_t want;
  } const cases[] = {
      {0.5, 0},    {1.5, 2},          {2.5, 2},           {-0.5, 0}, {-1.5, -2},
      {7.4999, 7}, {3e10, INT32_MAX}, {-3e10, INT32_MIN}, {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << c.v;
}

TEST(FillTriangle, FillsAndOutlinesInArgumentOrder) {
  Surface s(8, 8);
  // FillTriangle takes its fill mode and both colours from the surface, so they are set before the
  // call.
  s.fill_solid = true;
  SetFillColor(s, 0x0000FF);
  SetForeColor(s, 0x00FF00);
  FillTriangle(s, 1, 1, 6, 1, 1, 6);
  EXPECT_EQ(s.Pixel(1, 1), 0x00FF00u);  // outline
  EXPECT_EQ(s.Pixel(2, 2), 0x0000FFu);  // interior
  EXPECT_EQ(s.Pixel(7, 7), 0u);
}

}  // namespace
}  // namespace tw
