// The surface operations a frame is made of, each beside a raw memset or
// memcpy of the same bytes: the clear of the 641 x 481 back buffer, the wave's
// 4 x 480 strips (one, and the 161 of a frame), the trail's 40 x 40 AND and OR
// stamps, and the 640 x 480 present copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/buffer.h"
#include "bench/ratio.h"
#include "raster/surface.h"

namespace {

constexpr size_t kPx = sizeof(uint32_t);

using tw::bench::Buffer;

void Filled(tw::Surface& s, uint32_t seed) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.SetPixel(
          x, y,
          (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^ seed);
}

void Bytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// A plain memcpy of n bytes between two buffers: the bound of a transfer.
void MemcpyBench(benchmark::State& state, size_t n) {
  Buffer d(n), s(n);
  for (auto _ : state) {
    std::memcpy(d.px(), s.px(), n);
    benchmark::DoNotOptimize(d.px());
    benchmark::ClobberMemory();
  }
  Bytes(state, n);
}

// Clear of the back buffer.
void BM_SetBackColor_641x481(benchmark::State& state) {
  tw::Surface q(641, 481);
  for (auto _ : state) {
    tw::SetBackColor(q, 0);
    benchmark::DoNotOptimize(q.Row(0));
    benchmark::ClobberMemory();
  }
  Bytes(state, 641 * 481 * kPx);
}

void BM_Memset_641x481(benchmark::State& state) {
  const size_t n = 641 * 481 * kPx;
  Buffer b(n);
  for (auto _ : state) {
    std::memset(b.px(), 0, n);
    benchmark::DoNotOptimize(b.px());
    benchmark::ClobberMemory();
  }
  Bytes(state, n);
}

// One wave strip, at the middle of the picture and shifted down as the wave
// does.
void BM_BitBlt_Strip4x480(benchmark::State& state) {
  tw::Surface q(641, 481), w(641, 481);
  Filled(w, 1);
  for (auto _ : state) {
    tw::BitBlt(q, 320, 7, 4, 480, w, 320, 0, tw::SRCCOPY);
    benchmark::DoNotOptimize(q.Row(0));
    benchmark::ClobberMemory();
  }
  Bytes(state, 4 * 480 * kPx);
}

void BM_Memcpy_Strip4x480(benchmark::State& state) { MemcpyBench(state, 4 * 480 * kPx); }

// The 161 strips of one frame, each at its own height.
void BM_BitBlt_Wave161x4x480(benchmark::State& state) {
  tw::Surface q(641, 481), w(641, 481);
  Filled(w, 1);
  for (auto _ : state) {
    for (int i = 0; i <= 160; ++i)
      tw::BitBlt(q, 4 * i, (i * 7) % 21 - 10, 4, 480, w, 4 * i, 0, tw::SRCCOPY);
    benchmark::DoNotOptimize(q.Row(0));
    benchmark::ClobberMemory();
  }
  Bytes(state, 161 * 4 * 480 * kPx);
}

void BM_Memcpy_Wave161x4x480(benchmark::State& state) { MemcpyBench(state, 161 * 4 * 480 * kPx); }

// A trail stamp: 40 x 40 from a 41 x 41 sprite surface onto the back buffer at
// an unaligned position.
void StampBench(benchmark::State& state, tw::RasterOp op) {
  tw::Surface q(641, 481), sprite(41, 41);
  Filled(q, 3);
  Filled(sprite, 5);
  for (auto _ : state) {
    tw::BitBlt(q, 123, 77, 40, 40, sprite, 0, 0, op);
    benchmark::DoNotOptimize(q.Row(0));
    benchmark::ClobberMemory();
  }
  Bytes(state, 40 * 40 * kPx);
}
void BM_BitBlt_Stamp40x40_SRCAND(benchmark::State& state) { StampBench(state, tw::SRCAND); }
void BM_BitBlt_Stamp40x40_SRCPAINT(benchmark::State& state) { StampBench(state, tw::SRCPAINT); }

void BM_Memcpy_Stamp40x40(benchmark::State& state) { MemcpyBench(state, 40 * 40 * kPx); }

// The present: 640 x 480 of the back buffer into the window's picture.
void BM_BitBlt_Copy640x480(benchmark::State& state) {
  tw::Surface q(641, 481), window(640, 480);
  Filled(q, 9);
  for (auto _ : state) {
    tw::BitBlt(window, 0, 0, 640, 480, q, 0, 0, tw::SRCCOPY);
    benchmark::DoNotOptimize(window.Row(0));
    benchmark::ClobberMemory();
  }
  Bytes(state, 640 * 480 * kPx);
}

void BM_Memcpy_640x480(benchmark::State& state) { MemcpyBench(state, 640 * 480 * kPx); }

BENCHMARK(BM_SetBackColor_641x481);
BENCHMARK(BM_Memset_641x481);
BENCHMARK(BM_BitBlt_Strip4x480);
BENCHMARK(BM_Memcpy_Strip4x480);
BENCHMARK(BM_BitBlt_Wave161x4x480);
BENCHMARK(BM_Memcpy_Wave161x4x480);
BENCHMARK(BM_BitBlt_Stamp40x40_SRCAND);
BENCHMARK(BM_BitBlt_Stamp40x40_SRCPAINT);
BENCHMARK(BM_Memcpy_Stamp40x40);
BENCHMARK(BM_BitBlt_Copy640x480);
BENCHMARK(BM_Memcpy_640x480);

const bool kRatios = tw::bench::AddRatio("BM_SetBackColor_641x481", "BM_Memset_641x481") &&
                     tw::bench::AddRatio("BM_BitBlt_Strip4x480", "BM_Memcpy_Strip4x480") &&
                     tw::bench::AddRatio("BM_BitBlt_Wave161x4x480", "BM_Memcpy_Wave161x4x480") &&
                     tw::bench::AddRatio("BM_BitBlt_Stamp40x40_SRCAND", "BM_Memcpy_Stamp40x40") &&
                     tw::bench::AddRatio("BM_BitBlt_Stamp40x40_SRCPAINT", "BM_Memcpy_Stamp40x40") &&
                     tw::bench::AddRatio("BM_BitBlt_Copy640x480", "BM_Memcpy_640x480");

}  // namespace
