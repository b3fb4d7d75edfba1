// One frame's composition as the loop does it: clear, wave, trail, text,
// then the 640 x 480 present copy (into a window-sized surface here).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "platform/surface.h"
#include "render/frame_loop.h"
#include "render/wave.h"
#include "bench/scene.h"

namespace {

struct Scene : tw::bench::FrameScene {
  int16_t NoBlur = 0;
};

void RunFrames(benchmark::State& state, tw::Point mouse, tw::Point trail1, int16_t noblur) {
  Scene sc;
  sc.NoBlur = noblur;
  sc.s.MousePos = mouse;
  sc.s.Trail[1] = trail1;
  const tw::FrameParts parts{sc.Q, sc.W, sc.bank, sc.NoBlur};
  for (auto _ : state) {
    tw::ComposeFrame(parts, sc.s);
    tw::BitBlt(sc.window, 0, 0, 640, 480, sc.Q, 0, 0, tw::SRCCOPY);
    benchmark::DoNotOptimize(sc.window.Row(0));
    ++sc.s.Phase;
  }
  state.SetItemsProcessed(state.iterations());  // frames
}

// Distance 50: 18 stamps of slot 24.
void BM_Frame_Trail18(benchmark::State& state) { RunFrames(state, {100, 100}, {130, 140}, 0); }
// The first frame's run from the corner: 134 stamps.
void BM_Frame_Trail134(benchmark::State& state) { RunFrames(state, {320, 240}, {0, 0}, 0); }
void BM_Frame_PlainCursor(benchmark::State& state) { RunFrames(state, {320, 240}, {0, 0}, -1); }

void BM_DrawWave(benchmark::State& state) {
  Scene sc;
  int32_t phase = 0;
  for (auto _ : state) {
    tw::DrawWave(sc.Q, sc.W, phase++);
    benchmark::DoNotOptimize(sc.Q.Row(0));
  }
}

BENCHMARK(BM_Frame_Trail18);
BENCHMARK(BM_Frame_Trail134);
BENCHMARK(BM_Frame_PlainCursor);
BENCHMARK(BM_DrawWave);

}  // namespace
