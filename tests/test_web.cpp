// The web desktop's arithmetic: the frame's place on the stage counted in
// device pixels at any devicePixelRatio, the canvas box that puts it there in
// CSS pixels, the pointer mapped back, and the button codes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/backend.h"
#include "platform/web/web_layout.h"

namespace tw::web {
namespace {

struct StageCase {
  double css_w, css_h, ratio;
  int32_t scale, x0, y0;  // in device pixels
};

// Whole factors counted in device pixels: a 1024 x 768 CSS stage at 1.25 is
// 1280 x 960 device pixels, room for x2, where CSS pixels would give x1.
// Fractional CSS sizes round in device pixels (1000.4 x 800.2 at 2); a stage
// smaller than the frame shows its top-left part (500 x 300).
const StageCase kStages[] = {
    {640, 480, 1, 1, 0, 0},         {1600, 1200, 1, 2, 160, 120},  {1024, 768, 1.25, 2, 0, 0},
    {1280, 960, 1.25, 2, 160, 120}, {1366, 768, 1.5, 2, 384, 96},  {800, 600, 2, 2, 160, 120},
    {1000, 800, 2, 3, 40, 80},      {1000.4, 800.2, 2, 3, 40, 80}, {500, 300, 1, 1, 0, 0},
    {1920, 1080, 1, 2, 320, 60},
};

TEST(WebLayout, WholeFactorInDevicePixelsCentred) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    EXPECT_EQ(l.g.scale, c.scale);
    EXPECT_EQ(l.g.x0, c.x0);
    EXPECT_EQ(l.g.y0, c.y0);
    EXPECT_EQ(l.g.frame_w, 640);
    EXPECT_EQ(l.g.frame_h, 480);
  }
}

TEST(WebLayout, CanvasBoxLandsOnWholeDevicePixels) {
  // The CSS box, multiplied back by the ratio, is the picture's device-pixel
  // rectangle: 640 x 480 frame pixels of scale x scale device pixels each.
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    const CssBox b = CanvasBox(l);
    EXPECT_NEAR(b.left * c.ratio, c.x0, 1e-9);
    EXPECT_NEAR(b.top * c.ratio, c.y0, 1e-9);
    EXPECT_NEAR(b.width * c.ratio, 640.0 * c.scale, 1e-9);
    EXPECT_NEAR(b.height * c.ratio, 480.0 * c.scale, 1e-9);
  }
}

TEST(WebLayout, PointerMapsBackToTheFramePixelUnderIt) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    for (const Point f : {Point{0, 0}, Point{320, 240}, Point{639, 479}, Point{17, 401}}) {
      // Every device pixel of the frame pixel's block, given in CSS pixels.
      for (const int d : {0, c.scale - 1}) {
        const double x = (c.x0 + f.x * c.scale + d + 0.5) / c.ratio;
        const double y = (c.y0 + f.y * c.scale + d + 0.5) / c.ratio;
        EXPECT_EQ(PointerToFrame(l, x, y), f) << "device offset " << d;
      }
    }
  }
  // Over the black border the cursor goes off the frame, left and above
  // negative, not clamped.
  const StageLayout l = LayOut(1600, 1200, 1, 640, 480);
  EXPECT_EQ(PointerToFrame(l, 0, 0), (Point{-80, -60}));
  EXPECT_EQ(PointerToFrame(l, 159, 119), (Point{-1, -1}));
  EXPECT_EQ(PointerToFrame(l, 1599, 1199), (Point{719, 539}));
}

TEST(WebLayout, OddInputsStayInRange) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A ratio the browser does not give, or gives as nonsense, counts as 1.
  for (const double ratio : {0.0, -2.0, kNaN, kInf})
    EXPECT_EQ(LayOut(1600, 1200, ratio, 640, 480).ratio, 1.0) << ratio;
  // Sizes that are not numbers, negative or beyond 32 bits.
  EXPECT_EQ(DevicePixels(kNaN, 1), 0);
  EXPECT_EQ(DevicePixels(-5, 1), 0);
  EXPECT_EQ(DevicePixels(1e300, 2), INT32_MAX);
  EXPECT_EQ(DevicePixels(1279.6, 1), 1280);
  const StageLayout empty = LayOut(0, kNaN, 1, 640, 480);
  EXPECT_EQ(empty.g.scale, 1);
  EXPECT_EQ(empty.g.x0, 0);
  EXPECT_EQ(empty.g.y0, 0);
  const StageLayout l = LayOut(1600, 1200, 1, 640, 480);
  EXPECT_EQ(PointerToFrame(l, kNaN, -1e300), (Point{-80, -1073741884}));
}

TEST(WebLayout, ButtonCodes) {
  // DOM's numbering: 0 main, 1 middle, 2 secondary, then back and forward.
  const struct {
    int dom;
    int16_t code;
  } kButtons[] = {{0, kLeftButton}, {1, kMiddleButton}, {2, kRightButton}, {3, 8}, {4, 16}, {5, 32},
                  {-1, 32}};
  for (const auto& b : kButtons) EXPECT_EQ(ButtonCode(b.dom), b.code) << b.dom;
}

}  // namespace
}  // namespace tw::web
