#include "platform/present_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "raster/row_ops.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TW_X86_SWAP 1
#else
#define TW_X86_SWAP 0
#endif

// ARM's vector unit: on every 64-bit ARM processor; on 32-bit ARM (armhf,
// whose Debian baseline has none) where the kernel says the processor has it.
#if (defined(__aarch64__) || defined(__arm__)) && !defined(__ARM_BIG_ENDIAN)
#include <arm_neon.h>
#define TW_NEON_SWAP 1
#if defined(__aarch64__) || defined(__ARM_NEON)
#define TW_NEON_TARGET
#else
#include <sys/auxv.h>
#define TW_NEON_TARGET __attribute__((target("fpu=neon")))
#endif
#else
#define TW_NEON_SWAP 0
#endif

namespace tw {
namespace {

// One row of pixels into the window's order with the top byte set. The
// present writes 307200 of them a frame, straight into the image the
// desktop shows, so the swap rides on the copy: a byte shuffle per vector
// where the processor has one, picked once when the program starts.
using ConvertFn = void (*)(uint32_t* __restrict d, const uint32_t* __restrict s, int n,
                           uint32_t top);

void KeepScalar(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t top) {
  for (int i = 0; i < n; ++i) d[i] = (s[i] & 0x00FFFFFFu) | top;
}

void SwapScalar(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t top) {
  rows::SwapRedBlue(d, s, n, top);
}

#if TW_X86_SWAP
// Byte order of each pixel after the shuffle: blue, green, red, top.
#define TW_SWAP_BYTES 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15

__attribute__((target("ssse3"))) void SwapSsse3(uint32_t* __restrict d,
                                                const uint32_t* __restrict s, int n, uint32_t top) {
  const __m128i shuf = _mm_setr_epi8(TW_SWAP_BYTES);
  const __m128i low = _mm_set1_epi32(0x00FFFFFF);
  const __m128i hi = _mm_set1_epi32(static_cast<int>(top));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; k += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k));
      v = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi8(v, shuf), low), hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + k), v);
    }
  }
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    v = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi8(v, shuf), low), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
  }
  rows::SwapRedBlue(d + i, s + i, n - i, top);
}

__attribute__((target("avx2"))) void SwapAvx2(uint32_t* __restrict d, const uint32_t* __restrict s,
                                              int n, uint32_t top) {
  const __m256i shuf = _mm256_setr_epi8(TW_SWAP_BYTES, TW_SWAP_BYTES);
  const __m256i low = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(top));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 32; k += 8) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k));
      v = _mm256_or_si256(_mm256_and_si256(_mm256_shuffle_epi8(v, shuf), low), hi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + k), v);
    }
  }
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    v = _mm256_or_si256(_mm256_and_si256(_mm256_shuffle_epi8(v, shuf), low), hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), v);
  }
  rows::SwapRedBlue(d + i, s + i, n - i, top);
}
#undef TW_SWAP_BYTES
#endif

#if TW_NEON_SWAP
// 16 pixels a step, loaded as four planes of bytes (red, green, blue, top):
// red and blue trade planes and the top plane is replaced.
TW_NEON_TARGET void SwapNeon(uint32_t* __restrict d, const uint32_t* __restrict s, int n,
                             uint32_t top) {
  const uint8x16_t hi = vdupq_n_u8(static_cast<uint8_t>(top >> 24));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    uint8x16x4_t v = vld4q_u8(reinterpret_cast<const uint8_t*>(s + i));
    const uint8x16_t red = v.val[0];
    v.val[0] = v.val[2];
    v.val[2] = red;
    v.val[3] = hi;
    vst4q_u8(reinterpret_cast<uint8_t*>(d + i), v);
  }
  rows::SwapRedBlue(d + i, s + i, n - i, top);
}

bool NeonRuns() {
#if defined(__aarch64__) || defined(__ARM_NEON)
  return true;
#else
  return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
}
#endif

// The widest swap this processor runs; SSE2 alone (every x86-64) gets the
// plain loop, which the compiler already turns into SSE2 masks and shifts.
ConvertFn PickSwap() {
#if TW_X86_SWAP
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return SwapAvx2;
  if (__builtin_cpu_supports("ssse3")) return SwapSsse3;
#endif
#if TW_NEON_SWAP
  if (NeonRuns()) return SwapNeon;
#endif
  return SwapScalar;
}

// Chosen on first use, so that it is ready for any caller during start-up.
ConvertFn Swap() {
  static const ConvertFn pick = PickSwap();
  return pick;
}

inline void Convert(uint32_t* d, const uint32_t* s, int n, PixelOrder order, uint32_t top) {
  if (order == PixelOrder::kXRGB)
    Swap()(d, s, n, top);
  else
    KeepScalar(d, s, n, top);
}

}  // namespace

const char* SwapKind() {
  for (const SwapVariant& v : SwapVariants())
    if (v.fn == Swap()) return v.name;
  return "scalar";
}

std::span<const SwapVariant> SwapVariants() {
  static const SwapVariant all[] = {
#if TW_X86_SWAP
    {"avx2", SwapAvx2},
    {"ssse3", SwapSsse3},
#endif
#if TW_NEON_SWAP
    {"neon", SwapNeon},
#endif
    {"scalar", SwapScalar},
  };
  static const size_t first = [] {
    size_t i = 0;
    while (all[i].fn != Swap()) ++i;
    return i;
  }();
  return std::span<const SwapVariant>(all).subspan(first);
}

void SwapRedBlueRow(uint32_t* d, const uint32_t* s, int n, uint32_t top) { Swap()(d, s, n, top); }

namespace {

// One frame row's pixels at scale k > 1: converted a block at a time, each
// pixel then repeated k times, n window pixels in all.
void ScaledRow(uint32_t* out, const uint32_t* s, int k, int n, PixelOrder order, uint32_t top) {
  constexpr int kBlock = 64;
  uint32_t block[kBlock];
  for (int x0 = 0; n > 0; x0 += kBlock) {
    const int m = std::min(kBlock, (n + k - 1) / k);
    Convert(block, s + x0, m, order, top);
    const int whole = std::min(m, n / k);  // pixels whose k copies all fit
    if (k == 2) {
      for (int i = 0; i < whole; ++i) out[2 * i] = out[2 * i + 1] = block[i];
    } else {
      for (int i = 0; i < whole; ++i)
        for (int r = 0; r < k; ++r) out[i * k + r] = block[i];
    }
    out += whole * k;
    n -= whole * k;
    if (whole < m)  // the last pixel, cut by the window's edge
      for (; n > 0; --n) *out++ = block[whole];
  }
}

void WriteRows(const Surface& frame, const PresentGeometry& g, void* dst, size_t pitch_bytes,
               PixelOrder order, uint32_t top, int32_t row_begin, int32_t row_end, bool borders) {
  // Checked once per image: the row loops below divide by the scale and
  // index from the frame's corner.
  if (!g.Valid()) throw std::invalid_argument("window image: placement out of range");
  const int fw = std::min(g.frame_w, frame.Width());
  const int fh = std::min(g.frame_h, frame.Height());
  const int k = g.scale;
  // Columns of the window that the frame covers.
  const int left = std::min(g.x0, g.window_w);
  const int shown_w = std::clamp(g.window_w - left, 0, fw * k);
  const int right = left + shown_w;
  row_begin = std::max(row_begin, 0);
  row_end = std::min(row_end, g.window_h);
  auto row_at = [&](int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst) +
                                       static_cast<size_t>(y) * pitch_bytes);
  };
  for (int y = row_begin; y < row_end; ++y) {
    uint32_t* d = row_at(y);
    const int fy = y >= g.y0 ? (y - g.y0) / k : -1;
    if (fy < 0 || fy >= fh || shown_w == 0) {
      if (borders) rows::Fill(d, static_cast<size_t>(g.window_w), top);
      continue;
    }
    // A frame row's later copies repeat the first one, already written.
    if (k > 1 && (y - g.y0) % k != 0 && y > row_begin) {
      if (borders)
        std::memcpy(d, row_at(y - 1), static_cast<size_t>(g.window_w) * sizeof(uint32_t));
      else
        std::memcpy(d + left, row_at(y - 1) + left,
                    static_cast<size_t>(shown_w) * sizeof(uint32_t));
      continue;
    }
    if (borders) rows::Fill(d, static_cast<size_t>(left), top);
    const uint32_t* s = frame.Row(fy);
    if (k == 1)
      Convert(d + left, s, shown_w, order, top);
    else
      ScaledRow(d + left, s, k, shown_w, order, top);
    if (borders) rows::Fill(d + right, static_cast<size_t>(g.window_w - right), top);
  }
}

}  // namespace

void WriteWindowRows(const Surface& frame, const PresentGeometry& g, void* dst, size_t pitch_bytes,
                     PixelOrder order, uint32_t top, int32_t row_begin, int32_t row_end) {
  WriteRows(frame, g, dst, pitch_bytes, order, top, row_begin, row_end, true);
}

void WriteFrameRows(const Surface& frame, const PresentGeometry& g, void* dst, size_t pitch_bytes,
                    PixelOrder order, uint32_t top, int32_t row_begin, int32_t row_end) {
  WriteRows(frame, g, dst, pitch_bytes, order, top, row_begin, row_end, false);
}

}  // namespace tw
