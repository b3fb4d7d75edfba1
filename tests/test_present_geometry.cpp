#include <gtest/gtest.h>

#include "platform/present_geometry.h"

namespace tw {
namespace {

TEST(PresentGeometry, LargestWholeScaleCentredOnTheWindow) {
  struct Case {
    int32_t ww, wh;
    PresentGeometry want;
  } cases[] = {
      {640, 480, {1, 0, 0, 640, 480, 640, 480}},
      {1024, 768, {1, 192, 144, 640, 480, 1024, 768}},
      {1280, 960, {2, 0, 0, 640, 480, 1280, 960}},
      {1920, 1080, {2, 320, 60, 640, 480, 1920, 1080}},
      {3840, 2160, {4, 640, 120, 640, 480, 3840, 2160}},
      {1279, 1000, {1, 319, 260, 640, 480, 1279, 1000}},  // one pixel short of x2
      {600, 400, {1, 0, 0, 640, 480, 600, 400}},           // smaller: top-left part
      {0, -5, {1, 0, 0, 640, 480, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFrame(c.ww, c.wh, 640, 480), c.want) << c.ww << "x" << c.wh;
  }
  EXPECT_TRUE(FitFrame(640, 480, 640, 480).Exact());
  EXPECT_TRUE(FitFrame(1280, 960, 640, 480).Exact());
  EXPECT_FALSE(FitFrame(1920, 1080, 640, 480).Exact());
}

TEST(PresentGeometry, PointerMapsBackToTheFramePixelUnderIt) {
  const PresentGeometry g = FitFrame(1920, 1080, 640, 480);  // x2 at (320, 60)
  struct Case {
    Point window, frame;
  } cases[] = {
      {{320, 60}, {0, 0}},     {{321, 61}, {0, 0}},   {{322, 62}, {1, 1}},
      {{1599, 1019}, {639, 479}}, {{0, 0}, {-160, -30}}, {{319, 59}, {-1, -1}},
      {{1919, 1079}, {799, 509}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToFrame(g, c.window), c.frame) << c.window.x << "," << c.window.y;
  }
  const PresentGeometry one = FitFrame(640, 480, 640, 480);
  EXPECT_EQ(WindowToFrame(one, {123, -7}), (Point{123, -7}));
  EXPECT_EQ(WindowToFrame(g, {INT32_MIN, INT32_MAX}), (Point{-1073741984, 1073741793}));
}

}  // namespace
}  // namespace tw
