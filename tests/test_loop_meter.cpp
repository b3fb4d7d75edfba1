// The loop's meter: it must leave the loop's calls as they were and put
// each stretch of time in the phase it belongs to.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/loop_meter.h"
#include "raster/surface.h"
#include "render/frame.h"
#include "render/frame_loop.h"
#include "tests/fake_backend.h"
#include "tests/test_render_fixture.h"

namespace tw {
namespace {

using testing::FakeBackend;

struct LoopMeterTest : ::testing::Test {
  testing::TestBank tb;
  Surface Q{641, 481};
  Surface W{641, 481};
  int16_t NoBlur = 0;
  FrameParts parts{Q, W, tb.bank, NoBlur};
  LoopState s;
  FakeBackend* fake = new FakeBackend;
  LoopMeter meter{std::unique_ptr<Backend>(fake)};

  LoopMeterTest() { fake->keep_presented = false; }
};

TEST_F(LoopMeterTest, PassesEveryCallOnInOrder) {
  FakeBackend bare;
  bare.keep_presented = false;
  LoopState t;
  for (int i = 0; i < 3; ++i) {
    RunFrame(meter, parts, s);
    RunFrame(bare, parts, t);
  }
  EXPECT_EQ(fake->calls, bare.calls);
  EXPECT_EQ(fake->presents, 3);
  // A frame is counted once the next one begins.
  EXPECT_EQ(meter.Measured().frames, 2);
  // The end of the process is the desktop's, after the report.
  EXPECT_THROW(meter.EndProcess(3), testing::ProcessEnded);
  EXPECT_EQ(fake->calls.back(), "EndProcess");
}

TEST_F(LoopMeterTest, TimeGoesToItsPhaseAndLongFramesAreLeftOut) {
  // The messages take 10 ms a frame, and one frame's 80 ms.
  int frame = 0;
  fake->on_pump = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(++frame == 3 ? 80 : 10));
  };
  for (int i = 0; i < 6; ++i) RunFrame(meter, parts, s);
  const LoopMeter::Totals& m = meter.Measured();
  EXPECT_EQ(m.frames, 4);
  EXPECT_EQ(m.left_out, 1);
  EXPECT_GE(m.wall[LoopMeter::kPump], 4 * 0.010);
  EXPECT_LT(m.wall[LoopMeter::kPump], 4 * LoopMeter::kLongFrame);
  for (int p : {LoopMeter::kPointer, LoopMeter::kPresent, LoopMeter::kSleep}) {
    SCOPED_TRACE(p);
    EXPECT_LT(m.wall[p], m.wall[LoopMeter::kPump]);
  }
  EXPECT_GT(m.wall[LoopMeter::kCompose], 0);
}

}  // namespace
}  // namespace tw
