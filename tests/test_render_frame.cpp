#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/frame.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "render/wave.h"
#include "tests/fake_backend.h"
#include "tests/test_render_fixture.h"

namespace tw {
namespace {

using testing::FakeBackend;
using testing::kWhite;
using testing::PhotoPixel;
using testing::ReadCodeText;
using testing::SlotColour;

// The window's side of a frame: Q and W as start-up makes them (with the
// test photo, bank and font), the blur flag, and a scripted desktop.
struct FrameTest : ::testing::Test {
  testing::TestBank tb;
  testing::CodeFont cf;
  Surface Q{641, 481};
  Surface W{641, 481};
  int16_t NoBlur = 0;
  FrameParts parts{Q, W, tb.bank, NoBlur};
  LoopState s;
  FakeBackend b;

  FrameTest() {
    SetBackColor(Q, 0);
    SetForeColor(Q, static_cast<Colour>(kWhite));
    Q.font = &cf.font;
    testing::FillPhoto(W);
  }
  std::string Shown() { return ReadCodeText(*b.presented, 4, 4); }
};

TEST_F(FrameTest, CallsTheDesktopInFrameOrder) {
  // A desktop that takes the frame whole, and one that takes it in bands
  // while it is drawn (the bands' calls counted as one here).
  for (bool banded : {false, true}) {
    SCOPED_TRACE(banded ? "in bands" : "whole");
    FakeBackend d;
    d.banded = banded;
    d.pointer = {{10, 20}};
    LoopState t;
    RunFrame(d, parts, t);
    std::vector<std::string> got;
    for (const std::string& c : d.calls)
      if (got.empty() || c != got.back() || c != "PresentRows") got.push_back(c);
    const std::vector<std::string> present =
        banded ? std::vector<std::string>{"StartPresent", "PresentRows", "FinishPresent"}
               : std::vector<std::string>{"StartPresent", "Present"};
    std::vector<std::string> want = {"GetCursorPos"};
    want.insert(want.end(), present.begin(), present.end());
    want.insert(want.end(),
                {"SecondsSinceMidnight", "SecondsSinceMidnight", "PumpMessages", "SleepEx"});
    EXPECT_EQ(got, want);
    EXPECT_EQ(d.presents, 1);
    EXPECT_EQ(d.last_sleep_ms, 1u);
    EXPECT_TRUE(d.last_sleep_alertable);
    EXPECT_EQ(t.MousePos, (Point{10, 20}));
    EXPECT_EQ(t.Phase, 1);
  }
}

TEST_F(FrameTest, FrameRateCounters) {
  // One row per frame: the two clock readings (steps 8 and 9), then the
  // counters after the frame and the text that frame showed.
  struct Step {
    double read8, read9;
    int32_t fps, count, last;
    const char* shown;
  } const steps[] = {
      {100.2, 100.2, 0, 1, 100, "0 fps"},  // LastSecond 0 differs: Fps = 0
      {100.5, 100.5, 0, 2, 100, "0 fps"},
      {100.9, 101.0, 0, 3, 101, "0 fps"},  // turned between the readings: unseen
      {101.3, 101.3, 0, 4, 101, "0 fps"},
      {102.0, 102.0, 4, 1, 102, "0 fps"},  // first count: a part of a run
      {102.5, 102.7, 4, 2, 102, "4 fps"},
      {102.99, 102.99, 4, 3, 102, "4 fps"},
      {103.1, 103.1, 3, 1, 103, "4 fps"},  // one full second: 3 frames
      {86399.5, 86399.5, 1, 1, 86399, "3 fps"},
      {86399.9, 86399.9, 1, 2, 86399, "1 fps"},
      {0.1, 0.1, 2, 1, 0, "1 fps"},  // midnight: back to 0 is a change
      {0.6, 0.6, 2, 2, 0, "2 fps"},
  };
  for (const Step& st : steps) b.clock.insert(b.clock.end(), {st.read8, st.read9});
  int frame = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(::testing::Message() << "frame " << ++frame);
    RunFrame(b, parts, s);
    EXPECT_EQ(s.Fps, st.fps);
    EXPECT_EQ(s.FrameCount, st.count);
    EXPECT_EQ(s.LastSecond, st.last);
    EXPECT_EQ(Shown(), st.shown);
  }
  EXPECT_EQ(s.Phase, frame);
}

TEST_F(FrameTest, NoChangeWhileTheFirstSecondAfterMidnightLasts) {
  b.clock = {0.0, 0.0, 0.4, 0.4, 0.9, 0.9};
  for (int i = 0; i < 3; ++i) RunFrame(b, parts, s);
  EXPECT_EQ(s.Fps, 0);
  EXPECT_EQ(s.FrameCount, 3);
  EXPECT_EQ(s.LastSecond, 0);
}

TEST_F(FrameTest, CountersWrapAround) {
  s.Phase = INT32_MAX;
  s.FrameCount = INT32_MAX;
  s.LastSecond = 7;
  b.now = 7.5;
  RunFrame(b, parts, s);
  EXPECT_EQ(s.Phase, INT32_MIN);
  EXPECT_EQ(s.FrameCount, INT32_MIN);
  RunFrame(b, parts, s);
  EXPECT_EQ(s.Phase, INT32_MIN + 1);
}

TEST_F(FrameTest, WholeSecondsOfTheClock) {
  EXPECT_EQ(WholeSeconds(0.0), 0);
  EXPECT_EQ(WholeSeconds(0.999999), 0);
  EXPECT_EQ(WholeSeconds(86399.99), 86399);
  EXPECT_EQ(WholeSeconds(-0.5), -1);
  EXPECT_EQ(WholeSeconds(1e300), INT32_MAX);
  EXPECT_EQ(WholeSeconds(-1e300), INT32_MIN);
  EXPECT_EQ(WholeSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(FrameTest, PositionHistory) {
  const auto pos = [](int n) { return Point{n, 1000 - 2 * n}; };  // frame n's pointer
  for (int n = 1; n <= 105; ++n) b.pointer.push_back(pos(n));
  for (int n = 1; n <= 105; ++n) {
    RunFrame(b, parts, s);
    if (n > 3 && n != 99 && n != 100 && n != 105) continue;
    SCOPED_TRACE(::testing::Message() << "after frame " << n);
    EXPECT_EQ(s.Trail[0], s.MousePos);
    for (int j = 0; j < 100; ++j)
      ASSERT_EQ(s.Trail[j], n - j >= 1 ? pos(n - j) : Point{}) << "Trail[" << j << "]";
  }
}

TEST_F(FrameTest, TrailStageSeesTheFrameBeforeLast) {
  // Frames 1 and 2 measure from (0, 0); frame 3 from frame 1's pointer.
  NoBlur = 0;
  b.pointer = {{100, 100}, {101, 100}, {100, 100}};
  RunFrame(b, parts, s);
  EXPECT_EQ(b.presented->Pixel(1, 1), SlotColour(24));  // run from the corner
  RunFrame(b, parts, s);
  // Frame 3: Trail[1] = (100, 100) = MousePos, so the plain cursor only.
  RunFrame(b, parts, s);
  EXPECT_EQ(b.presented->Pixel(100, 100), SlotColour(9));
  EXPECT_EQ(b.presented->Pixel(50, 50), PhotoPixel(50, 50 - WaveOffset(12, 2)));
}

TEST_F(FrameTest, BlurFlagIsReadEachFrame) {
  // The flag changes during message handling and counts from the next frame.
  b.pointer = {{300, 300}};
  b.on_pump = [&] { NoBlur = static_cast<int16_t>(~NoBlur); };
  RunFrame(b, parts, s);  // blurred run from (0, 0)
  EXPECT_EQ(b.presented->Pixel(300, 300), SlotColour(24));
  RunFrame(b, parts, s);  // NoBlur now true: plain cursor
  EXPECT_EQ(b.presented->Pixel(300, 300), SlotColour(9));
  EXPECT_NE(b.presented->Pixel(150, 150), SlotColour(24));
}

TEST_F(FrameTest, FpsTextFormats) {
  struct Case {
    int32_t fps;
    const char* text;
  } const cases[] = {{0, "0 fps"},
                     {7, "7 fps"},
                     {123, "123 fps"},
                     {INT32_MAX, "2147483647 fps"},
                     {INT32_MIN, "-2147483648 fps"}};
  for (const Case& c : cases) {
    s.Fps = c.fps;
    ComposeFrame(parts, s);
    EXPECT_EQ(ReadCodeText(Q, 4, 4), c.text);
  }
}

TEST_F(FrameTest, OneComposedFrame) {
  // Phase 0: strip 22 (x 88..91) is 15 down, so rows 0..14 there are black.
  // The plain cursor (a 4 x 4 block here) sits at (90, 10) over that band
  // and the text (rows 4..11, x 4..107 for 13 characters) over both.
  for (int y = 0; y < Q.Height(); ++y)  // left over from an earlier frame
    for (int x = 0; x < Q.Width(); ++x) Q.SetPixel(x, y, 0x00123456);
  s.MousePos = {90, 10};
  s.Trail[1] = {90, 10};
  s.Fps = 123456789;
  ComposeFrame(parts, s);
  EXPECT_EQ(Q.Pixel(91, 2), 0u);   // black band, above the text
  EXPECT_EQ(Q.Pixel(91, 14), 0u);  // black band, below the cursor
  EXPECT_EQ(Q.Pixel(91, 15), PhotoPixel(91, 0));
  EXPECT_EQ(Q.Pixel(91, 12), SlotColour(9));  // cursor
  EXPECT_EQ(Q.Pixel(93, 13), SlotColour(9));
  EXPECT_EQ(Q.Pixel(94, 13), 0u);      // right of the cursor
  EXPECT_EQ(Q.Pixel(91, 11), kWhite);  // text over the cursor
  EXPECT_EQ(Q.Pixel(20, 8), kWhite);   // text over the wave
  EXPECT_EQ(ReadCodeText(Q, 4, 4), "123456789 fps");
  EXPECT_EQ(Q.Pixel(300, 200), PhotoPixel(300, 200 - WaveOffset(75, 0)));
  EXPECT_EQ(Q.Pixel(270, 470), 0u);                  // strip 67, 15 up
  EXPECT_EQ(Q.Pixel(89, 480), PhotoPixel(89, 465));  // Q's extra row, not shown

  // What RunFrame presents is that picture's top-left 640 x 480.
  b.pointer = {{90, 10}};
  s.Trail[0] = {90, 10};
  RunFrame(b, parts, s);
  ASSERT_TRUE(b.presented);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(b.presented->Pixel(x, y), Q.Pixel(x, y));
}

TEST_F(FrameTest, LoopRunsUntilTheProcessEnds) {
  b.on_pump = [&] {
    if (b.presents == 5) b.EndProcess(0);
  };
  EXPECT_THROW(FrameLoop(b, parts, s), testing::ProcessEnded);
  EXPECT_EQ(b.presents, 5);
  EXPECT_EQ(s.Phase, 5);
}

}  // namespace
}  // namespace tw
