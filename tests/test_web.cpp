// The web desktop's arithmetic: the frame's place on the stage counted in
// device pixels at any devicePixelRatio, the canvas box that puts it there in
// CSS pixels, the pointer mapped back, the button codes, and what mouse, pen
// and touch events mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/backend.h"
#include "platform/web/web_input.h"
#include "platform/web/web_layout.h"

namespace tw::web {
namespace {

struct StageCase {
  double css_w, css_h, ratio;
  int32_t scale;         // 0: scaled to fit, not by a whole factor
  int32_t x0, y0, w, h;  // in device pixels
};

// Whole factors counted in device pixels: a 1024 x 768 CSS stage at 1.25 is
// 1280 x 960 device pixels, room for x2, where CSS pixels would give x1.
// Fractional CSS sizes round in device pixels (1000.4 x 800.2 at 2). Where
// the largest whole factor fills less than 80% of the limiting side, or
// none fits, the picture fills that side: a phone upright (390 x 844 at 3)
// spans the width, a small laptop (1366 x 768) the height, a stage smaller
// than the frame (500 x 300) shows all of it. 800 x 600 is just 80%. At a
// ratio of 3 the offsets are multiples of 3 device pixels, whole 1/64ths of
// a CSS pixel: 624 and 825 rather than the centre's 626 and 827.
const StageCase kStages[] = {
    {640, 480, 1, 1, 0, 0, 640, 480},        {1600, 1200, 1, 2, 160, 120, 1280, 960},
    {1024, 768, 1.25, 2, 0, 0, 1280, 960},   {1280, 960, 1.25, 2, 160, 120, 1280, 960},
    {1366, 768, 1.5, 2, 384, 96, 1280, 960}, {800, 600, 2, 2, 160, 120, 1280, 960},
    {1000, 800, 2, 3, 40, 80, 1920, 1440},   {1000.4, 800.2, 2, 3, 40, 80, 1920, 1440},
    {1920, 1080, 1, 2, 320, 60, 1280, 960},  {800, 600, 1, 1, 80, 60, 640, 480},
    {844, 390, 3, 2, 624, 105, 1280, 960},   {500, 300, 1, 0, 50, 0, 400, 300},
    {390, 844, 3, 0, 0, 825, 1170, 877},     {1366, 768, 1, 0, 171, 0, 1024, 768},
    {1280, 720, 1, 0, 160, 0, 960, 720},     {801, 601, 1, 0, 0, 0, 801, 600},
    {330, 250, 1, 0, 0, 1, 330, 247},
};

TEST(WebLayout, WholeFactorOrFitCentred) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    EXPECT_EQ(l.scale, c.scale);
    EXPECT_EQ(l.x0, c.x0);
    EXPECT_EQ(l.y0, c.y0);
    EXPECT_EQ(l.width, c.w);
    EXPECT_EQ(l.height, c.h);
    EXPECT_EQ(l.frame_w, 640);
    EXPECT_EQ(l.frame_h, 480);
  }
}

TEST(WebLayout, CanvasBoxLandsOnWholeDevicePixels) {
  // The CSS box, multiplied back by the ratio, is the picture's device-pixel
  // rectangle.
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    const CssBox b = CanvasBox(l);
    EXPECT_NEAR(b.left * c.ratio, c.x0, 1e-9);
    EXPECT_NEAR(b.top * c.ratio, c.y0, 1e-9);
    EXPECT_NEAR(b.width * c.ratio, c.w, 1e-9);
    EXPECT_NEAR(b.height * c.ratio, c.h, 1e-9);
  }
}

TEST(WebLayout, PointerMapsBackToTheFramePixelUnderIt) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(::testing::Message() << c.css_w << "x" << c.css_h << " at " << c.ratio);
    const StageLayout l = LayOut(c.css_w, c.css_h, c.ratio, 640, 480);
    if (c.scale > 0) {
      for (const Point f : {Point{0, 0}, Point{320, 240}, Point{639, 479}, Point{17, 401}}) {
        // Every device pixel of the frame pixel's block, given in CSS pixels.
        for (const int d : {0, c.scale - 1}) {
          const double x = (c.x0 + f.x * c.scale + d + 0.5) / c.ratio;
          const double y = (c.y0 + f.y * c.scale + d + 0.5) / c.ratio;
          EXPECT_EQ(PointerToFrame(l, x, y), f) << "device offset " << d;
        }
      }
    }
    // Scaled or not, the picture's corner device pixels show the frame's
    // corner pixels.
    const double left = (c.x0 + 0.5) / c.ratio, top = (c.y0 + 0.5) / c.ratio;
    const double right = (c.x0 + c.w - 0.5) / c.ratio, bottom = (c.y0 + c.h - 0.5) / c.ratio;
    EXPECT_EQ(PointerToFrame(l, left, top), (Point{0, 0}));
    EXPECT_EQ(PointerToFrame(l, right, bottom), (Point{639, 479}));
  }
  // Over the black border the cursor goes off the frame, left and above
  // negative, not clamped.
  const StageLayout l = LayOut(1600, 1200, 1, 640, 480);
  EXPECT_EQ(PointerToFrame(l, 0, 0), (Point{-80, -60}));
  EXPECT_EQ(PointerToFrame(l, 159, 119), (Point{-1, -1}));
  EXPECT_EQ(PointerToFrame(l, 1599, 1199), (Point{719, 539}));
  const StageLayout phone = LayOut(390, 844, 3, 640, 480);
  EXPECT_EQ(PointerToFrame(phone, 0, 0), (Point{0, -452}));
  EXPECT_EQ(PointerToFrame(phone, 389.9, 844), (Point{639, 934}));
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
  // A stage of no size still has a picture of one device pixel.
  const StageLayout empty = LayOut(0, kNaN, 1, 640, 480);
  EXPECT_EQ(empty.x0, 0);
  EXPECT_EQ(empty.y0, 0);
  EXPECT_EQ(empty.width, 1);
  EXPECT_EQ(empty.height, 1);
  EXPECT_EQ(PointerToFrame(empty, 0.5, 0.5), (Point{320, 240}));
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

// One pointer event and what it should do: `move` whether the cursor
// follows, `press` the DOM button pressed or -1.
struct Step {
  PointerPhase phase;
  PointerKind kind;
  int32_t id, button;
  double x, y, ms;
  bool move;
  int32_t press;
};

constexpr PointerPhase kDown = PointerPhase::kDown, kMove = PointerPhase::kMove,
                       kUp = PointerPhase::kUp, kCancel = PointerPhase::kCancel,
                       kButton = PointerPhase::kButton;
constexpr PointerKind kMouse = PointerKind::kMouse, kPen = PointerKind::kPen,
                      kTouch = PointerKind::kTouch;

struct Gesture {
  const char* name;
  std::vector<Step> steps;
};

const Gesture kGestures[] = {
    {"mouse: its pointer events move, each mousedown presses its button, chorded too",
     {{kMove, kMouse, 1, -1, 10, 20, 0, true, -1},
      {kDown, kMouse, 1, 0, 11, 20, 5, true, -1},
      {kButton, kMouse, 1, 0, 11, 20, 5, true, 0},
      {kMove, kMouse, 1, 2, 12, 20, 6, true, -1},
      {kButton, kMouse, 1, 2, 12, 20, 6, true, 2},
      {kUp, kMouse, 1, 0, 12, 20, 8, true, -1},
      {kButton, kMouse, 1, 1, 13, 21, 9, true, 1},
      {kButton, kMouse, 1, 4, 13, 21, 9, true, 4}}},
    {"pen: moves, and its touch's mousedown is the left button, as a mouse's",
     {{kMove, kPen, 2, -1, 30, 40, 0, true, -1},
      {kDown, kPen, 2, 0, 30, 40, 1, true, -1},
      {kButton, kMouse, 1, 0, 30, 40, 1, true, 0}}},
    {"tap: the cursor goes to the finger, a press of the left button as it lifts",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1},
      {kMove, kTouch, 7, -1, 105, 104, 50, true, -1},
      {kUp, kTouch, 7, 0, 106, 104, 120, true, 0}}},
    {"drag: the cursor follows, nothing is pressed",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1},
      {kMove, kTouch, 7, -1, 120, 100, 30, true, -1},
      {kMove, kTouch, 7, -1, 101, 100, 60, true, -1},
      {kUp, kTouch, 7, 0, 101, 100, 90, true, -1}}},
    {"a long touch is no tap",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1}, {kUp, kTouch, 7, 0, 100, 100, 501, true, -1}}},
    {"two-finger tap: the right button, once both lift; the cursor stays with the first",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1},
      {kDown, kTouch, 8, 0, 200, 100, 20, false, -1},
      {kMove, kTouch, 8, -1, 203, 100, 40, false, -1},
      {kUp, kTouch, 7, 0, 100, 100, 100, true, -1},
      {kUp, kTouch, 8, 0, 203, 100, 110, false, 2},
      {kDown, kTouch, 9, 0, 50, 60, 400, true, -1},
      {kUp, kTouch, 9, 0, 50, 60, 450, true, 0}}},
    {"two fingers, one moving (a pinch), press nothing",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1},
      {kDown, kTouch, 8, 0, 200, 100, 20, false, -1},
      {kMove, kTouch, 8, -1, 260, 100, 40, false, -1},
      {kUp, kTouch, 8, 0, 260, 100, 60, false, -1},
      {kUp, kTouch, 7, 0, 100, 100, 80, true, -1}}},
    {"three fingers press nothing",
     {{kDown, kTouch, 1, 0, 100, 100, 0, true, -1},
      {kDown, kTouch, 2, 0, 150, 100, 5, false, -1},
      {kDown, kTouch, 3, 0, 200, 100, 10, false, -1},
      {kUp, kTouch, 1, 0, 100, 100, 50, true, -1},
      {kUp, kTouch, 2, 0, 150, 100, 55, false, -1},
      {kUp, kTouch, 3, 0, 200, 100, 60, false, -1}}},
    {"a cancelled touch, and events of fingers never down, press nothing",
     {{kDown, kTouch, 7, 0, 100, 100, 0, true, -1},
      {kCancel, kTouch, 7, -1, 100, 100, 10, false, -1},
      {kMove, kTouch, 5, -1, 30, 30, 20, false, -1},
      {kUp, kTouch, 5, 0, 30, 30, 30, false, -1}}},
};

TEST(WebInput, MouseStaysAMouseAndFingersTapDragOrTapWithTwo) {
  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    PointerInput input;
    int n = 0;
    for (const Step& s : g.steps) {
      SCOPED_TRACE(::testing::Message() << "event " << ++n);
      PointerEvent e;
      e.phase = s.phase;
      e.kind = s.kind;
      e.id = s.id;
      e.button = s.button;
      e.css_x = s.x;
      e.css_y = s.y;
      e.ms = s.ms;
      const PointerOutcome o = input.Take(e);
      EXPECT_EQ(o.moves, s.move);
      EXPECT_EQ(o.presses ? o.button : -1, s.press);
      if (o.moves || o.presses) {
        EXPECT_EQ(o.css_x, s.x);
        EXPECT_EQ(o.css_y, s.y);
      }
    }
  }
}

}  // namespace
}  // namespace tw::web
