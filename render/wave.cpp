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

void DrawWave(Surface& Q, const Surface& W, int32_t Phase) {
  for (int32_t i = 0; i < kWaveStrips; ++i) {
    const int32_t x = kWaveStripWidth * i;
    BitBlt(Q, x, WaveOffset(i, Phase), kWaveStripWidth, kWaveStripHeight, W, x, 0, SRCCOPY);
  }
}

}  // namespace tw
