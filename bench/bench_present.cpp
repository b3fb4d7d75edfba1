// The present's write of a frame into a window-sized image: the 640 x 480
// frame red/blue-swapped into the window's order by each swap the processor
// runs, kept in the frame's order, and scaled x2 into a 1280 x 960 window,
// beside a plain memcpy of the same bytes (and the scalar swap, today's
// present loop). Hot: the frame and the image stay in the caches between
// iterations, as the present meets them right after composing.
#include <cstdint>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/buffer.h"
#include "bench/ratio.h"
#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "raster/surface.h"

namespace {

using tw::bench::Buffer;

constexpr int kW = 640, kH = 480;
constexpr size_t kImageBytes = size_t{kW} * kH * 4;

void Bytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

struct Frame {
  tw::Surface q{641, 481};
  Frame() {
    for (int y = 0; y < q.Height(); ++y) {
      uint32_t* r = q.Row(y);
      for (int x = 0; x < q.Width(); ++x)
        r[x] = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) &
               0xFFFFFFu;
    }
  }
};

void WriteBench(benchmark::State& state, tw::PixelOrder order, int scale) {
  Frame f;
  const tw::PresentGeometry g = tw::FitFrame(kW * scale, kH * scale, kW, kH);
  const size_t pitch = static_cast<size_t>(g.window_w) * 4;
  Buffer img(pitch * g.window_h);
  for (auto _ : state) {
    tw::WriteWindowImage(f.q, g, img.px(), pitch, order, 0xFF000000u);
    benchmark::DoNotOptimize(img.px());
    benchmark::ClobberMemory();
  }
  Bytes(state, pitch * g.window_h);
}

void BM_PresentWrite_Swap(benchmark::State& state) { WriteBench(state, tw::PixelOrder::kXRGB, 1); }
void BM_PresentWrite_Keep(benchmark::State& state) { WriteBench(state, tw::PixelOrder::kXBGR, 1); }
void BM_PresentWrite_Swap_x2(benchmark::State& state) {
  WriteBench(state, tw::PixelOrder::kXRGB, 2);
}

// One swap over the frame's rows into a packed image.
void VariantBench(benchmark::State& state, const tw::SwapVariant& v) {
  Frame f;
  Buffer img(kImageBytes);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y)
      v.fn(img.px() + static_cast<size_t>(y) * kW, f.q.Row(y), kW, 0xFF000000u);
    benchmark::DoNotOptimize(img.px());
    benchmark::ClobberMemory();
  }
  Bytes(state, kImageBytes);
}

// The same rows with memcpy: what the write costs without any swap.
void BM_PresentRowsMemcpy(benchmark::State& state) {
  Frame f;
  Buffer img(kImageBytes);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y)
      std::memcpy(img.px() + static_cast<size_t>(y) * kW, f.q.Row(y), kW * 4);
    benchmark::DoNotOptimize(img.px());
    benchmark::ClobberMemory();
  }
  Bytes(state, kImageBytes);
}

BENCHMARK(BM_PresentWrite_Swap);
BENCHMARK(BM_PresentWrite_Keep);
BENCHMARK(BM_PresentWrite_Swap_x2);
BENCHMARK(BM_PresentRowsMemcpy);

const bool kRegistered = [] {
  for (const tw::SwapVariant& v : tw::SwapVariants())
    benchmark::RegisterBenchmark((std::string("BM_PresentSwap_") + v.name).c_str(),
                                 [v](benchmark::State& s) { VariantBench(s, v); });
  return true;
}();

const bool kRatios = tw::bench::AddRatio("BM_PresentWrite_Swap", "BM_PresentRowsMemcpy") &&
                     tw::bench::AddRatio("BM_PresentWrite_Keep", "BM_PresentRowsMemcpy") &&
                     tw::bench::AddRatio("BM_PresentSwap_scalar", "BM_PresentRowsMemcpy");

}  // namespace
