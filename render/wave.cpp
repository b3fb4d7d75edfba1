#include "render/wave.h"

#include <cmath>

#include "helpers/mainm.h"

namespace tw {

int32_t WaveOffset(int32_t i, int32_t Phase) {
  // 4 * i + Phase wraps around in two's complement; done unsigned so the
  // wrap is defined.
  const int32_t angle =
      static_cast<int32_t>(4u * static_cast<uint32_t>(i) + static_cast<uint32_t>(Phase));
  const float a = static_cast<float>(angle);
  const float r = DegToRad(a);
  const double s = std::sin(static_cast<double>(r));
  return RoundHalfEven(s * 15.0);
}

void DrawWave(Surface& Q, const Surface& W, int32_t Phase, const StripLayout& layout) {
  for (int32_t n = 0; n < layout.count; ++n) {
    const int32_t i = layout.reversed ? layout.count - 1 - n : n;
    const int64_t x = int64_t{layout.width} * i;
    if (x >= Q.Width()) continue;
    BitBlt(Q, static_cast<int>(x), WaveOffset(i, Phase), layout.width, kWaveStripHeight, W,
           static_cast<int>(x), 0, SRCCOPY);
  }
}

}  // namespace tw
