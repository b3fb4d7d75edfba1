// One frame's composition as the loop does it: clear, wave, trail, text,
// then the 640 x 480 present copy (into a window-sized surface here).
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio.h"
#include "bench/scene.h"
#include "raster/surface.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "render/wave.h"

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

// The frame as the program's loop meets it: after a 1 ms sleep, or with the
// caches emptied by other work (16 MB written) since the last frame; and,
// under the same conditions, the present copy alone, which is all that a
// loop drawing nothing would do.
void RunCold(benchmark::State& state, bool evict, bool compose) {
  Scene sc;
  sc.s.MousePos = {100, 100};
  sc.s.Trail[1] = {130, 140};
  std::vector<unsigned char> other(size_t{16} << 20, 1);
  const tw::FrameParts parts{sc.Q, sc.W, sc.bank, sc.NoBlur};
  for (auto _ : state) {
    state.PauseTiming();
    if (evict)
      std::memset(other.data(), static_cast<int>(sc.s.Phase & 0x7F), other.size());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    benchmark::ClobberMemory();
    state.ResumeTiming();
    if (compose) {
      tw::ComposeFrame(parts, sc.s);
      tw::BitBlt(sc.window, 0, 0, 640, 480, sc.Q, 0, 0, tw::SRCCOPY);
    } else {
      tw::BitBlt(sc.window, 0, 0, 640, 480, sc.W, 0, 0, tw::SRCCOPY);
    }
    benchmark::DoNotOptimize(sc.window.Row(0));
    ++sc.s.Phase;
  }
}
// In the closing table: what composing adds to a frame met cold.
const bool kRatios =
    tw::bench::AddRatio("BM_Frame_AfterSleep/real_time", "BM_Present_AfterSleep/real_time") &&
    tw::bench::AddRatio("BM_Frame_Evicted/real_time", "BM_Present_Evicted/real_time");

void BM_Frame_AfterSleep(benchmark::State& state) { RunCold(state, false, true); }
void BM_Frame_Evicted(benchmark::State& state) { RunCold(state, true, true); }
void BM_Present_AfterSleep(benchmark::State& state) { RunCold(state, false, false); }
void BM_Present_Evicted(benchmark::State& state) { RunCold(state, true, false); }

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
BENCHMARK(BM_Frame_AfterSleep)->UseRealTime();
BENCHMARK(BM_Frame_Evicted)->UseRealTime();
BENCHMARK(BM_Present_AfterSleep)->UseRealTime();
BENCHMARK(BM_Present_Evicted)->UseRealTime();

}  // namespace
