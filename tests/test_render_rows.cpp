// The frame written row by row (ComposeFrame) against the frame as the calls
// state it (ComposeFrameByCalls): every pixel of Q, the padding after each
// row included, over a table of phases, pointers, trails, blur flags and
// counters; and the rows, not the calls, drew it wherever the plan holds the
// frame, so that a composer falling back to the calls fails here.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "sprites/sprite_bank.h"
#include "tests/test_render_fixture.h"
#include "window/form1.h"

namespace tw {
namespace {

void Scribble(Surface& s, std::mt19937& rng) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Pitch(); ++x) s.Row(y)[x] = static_cast<uint32_t>(rng());
}

// Masks and paints of random bits in every slot: the AND and OR of each
// stamp then leave a trace of every pixel of both, so a stamp moved, cut
// wrongly or drawn out of order shows.
struct RandomBank {
  SpriteBank bank;
  RandomBank() {
    std::mt19937 rng(4711);
    for (int s = 1; s <= 24; ++s) {
      bank.DA.AddElement(s);
      bank.DP.AddElement(s);
      Scribble(bank.DA(s), rng);
      Scribble(bank.DP(s), rng);
    }
  }
};

// The whole storage of two surfaces of one size, padding included; on a
// difference, where the first one lies.
::testing::AssertionResult SameStorage(const Surface& a, const Surface& b) {
  const size_t n = static_cast<size_t>(a.Pitch()) * static_cast<size_t>(a.Height());
  if (std::memcmp(a.Row(0), b.Row(0), n * sizeof(uint32_t)) == 0)
    return ::testing::AssertionSuccess();
  for (size_t i = 0;; ++i)
    if (a.Row(0)[i] != b.Row(0)[i])
      return ::testing::AssertionFailure() << "pixel (" << i % a.Pitch() << ", " << i / a.Pitch()
                                           << "): " << a.Row(0)[i] << " against " << b.Row(0)[i];
}

struct FrameRows : ::testing::Test {
  RandomBank rb;
  Surface W{641, 481};
  std::mt19937 rng{99};
  std::unique_ptr<Surface> byCalls, byRows;
  FrameRows() { testing::FillPhoto(W); }

  // Composes the frame both ways into back buffers `width` x `height` that
  // start out different, compares them whole, and expects ComposeFrame to
  // have drawn it `by` rows or calls.
  void ExpectSame(const LoopState& s, int16_t NoBlur, int width = 641, int height = 481,
                  ComposedBy by = ComposedBy::kRows) {
    if (!byCalls || byCalls->Width() != width || byCalls->Height() != height) {
      byCalls = std::make_unique<Surface>(width, height);
      byRows = std::make_unique<Surface>(width, height);
    }
    Form1::DefineBackBuffer(*byCalls);
    Form1::DefineBackBuffer(*byRows);
    Leftovers(*byCalls, *byRows);
    byCalls->back_color = byRows->back_color = 0x123456;
    ComposeFrameByCalls(FrameParts{*byCalls, W, rb.bank, NoBlur}, s);
    EXPECT_EQ(ComposeFrame(FrameParts{*byRows, W, rb.bank, NoBlur}, s), by);
    ASSERT_TRUE(SameStorage(*byRows, *byCalls));
    EXPECT_EQ(byRows->back_color, 0);
  }

  // Different leftovers of earlier frames in each, padding included: a pixel
  // that either way misses shows.
  void Leftovers(Surface& a, Surface& b) {
    const size_t n = static_cast<size_t>(a.Pitch()) * static_cast<size_t>(a.Height());
    uint32_t v = static_cast<uint32_t>(rng());
    for (size_t i = 0; i < n; ++i) {
      v = v * 1664525u + 1013904223u;
      a.Row(0)[i] = v;
      b.Row(0)[i] = ~v;
    }
  }
};

TEST_F(FrameRows, EqualTheFrameOfTheCalls) {
  struct Pointer {
    const char* what;
    Point mouse, trail1;
  } const pointers[] = {
      {"docs/screenshot.png's frame", {430, 150}, {406, 136}},
      {"first frame: the long run from (0, 0)", {320, 240}, {0, 0}},
      {"corner to corner", {639, 479}, {0, 0}},
      {"standing still", {200, 200}, {200, 200}},
      {"one pixel: one stamp", {300, 300}, {301, 301}},
      {"moving up: y falls along the drawing order", {300, 60}, {330, 420}},
      {"level: every stamp on the same rows", {600, 220}, {20, 220}},
      {"cut at the left edge", {-30, 100}, {-25, 400}},
      {"cut at the right edge", {625, 30}, {610, 450}},
      {"cut at the top", {50, -25}, {590, -30}},
      {"cut at the bottom", {600, 470}, {20, 462}},
      {"cut at the last, unshown column and row", {630, 470}, {660, 500}},
      {"top-left corner, partly", {-39, -39}, {-20, -10}},
      {"wholly outside but the far end", {-300, 200}, {10, 200}},
      {"far outside Q", {5000, -3000}, {4000, -2000}},
      {"far outside, the line crossing Q", {-5000, -4000}, {6000, 5000}},
      {"the whole 32-bit range: stamps repeat", {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
      {"from the far corner of the range", {INT32_MAX, INT32_MAX}, {0, 0}},
  };
  const int32_t phases[] = {0, 40, 2147483600, INT32_MIN};  // 2147483600: wraps within the strips
  const int32_t counters[] = {0, 412, INT32_MIN};
  for (const Pointer& p : pointers)
    for (int32_t phase : phases)
      for (int16_t NoBlur : {int16_t{0}, int16_t{-1}})
        for (int32_t fps : counters) {
          SCOPED_TRACE(::testing::Message() << p.what << ", phase " << phase << ", NoBlur "
                                            << NoBlur << ", fps " << fps);
          LoopState s;
          s.Phase = phase;
          s.MousePos = p.mouse;
          s.Trail[1] = p.trail1;
          s.Fps = fps;
          ExpectSame(s, NoBlur);
          if (HasFatalFailure()) return;
        }
}

TEST_F(FrameRows, OtherSizesOfQ) {
  // Smaller than the photograph, lower than the text, larger than the
  // photograph (its strips cut by W's edges), and a Q so wide that a level
  // trail across it has more stamps than the plan holds: the calls draw that
  // one.
  struct Size {
    int width, height;
    Point mouse, trail1;
    ComposedBy by;
  } const sizes[] = {{100, 60, {90, 50}, {0, 0}, ComposedBy::kRows},
                     {641, 9, {10, 2}, {300, 0}, ComposedBy::kRows},
                     {1000, 600, {980, 590}, {620, 460}, ComposedBy::kRows},
                     {7000, 50, {6990, 5}, {0, 5}, ComposedBy::kCalls}};
  for (const Size& z : sizes) {
    SCOPED_TRACE(::testing::Message() << z.width << " x " << z.height);
    LoopState s;
    s.Phase = 13;
    s.MousePos = z.mouse;
    s.Trail[1] = z.trail1;
    s.Fps = 999;
    ExpectSame(s, 0, z.width, z.height, z.by);
  }
}

}  // namespace
}  // namespace tw
