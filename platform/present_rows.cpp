#include "platform/present_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/row_ops.h"

namespace tw {
namespace {

void Convert(uint32_t* d, const uint32_t* s, int n, PixelOrder order, uint32_t top) {
  if (order == PixelOrder::kXRGB) {
    rows::SwapRedBlue(d, s, n, top);
  } else {
    for (int i = 0; i < n; ++i) d[i] = (s[i] & 0x00FFFFFFu) | top;
  }
}

}  // namespace

void WriteWindowRows(const Surface& frame, const PresentGeometry& g, void* dst,
                     size_t pitch_bytes, PixelOrder order, uint32_t top, int32_t row_begin,
                     int32_t row_end) {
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
      rows::Fill(d, static_cast<size_t>(g.window_w), top);
      continue;
    }
    // A frame row's later copies repeat the first one, already written.
    if (k > 1 && (y - g.y0) % k != 0 && y > row_begin) {
      std::memcpy(d, row_at(y - 1), static_cast<size_t>(g.window_w) * sizeof(uint32_t));
      continue;
    }
    rows::Fill(d, static_cast<size_t>(left), top);
    const uint32_t* s = frame.Row(fy);
    if (k == 1) {
      Convert(d + left, s, shown_w, order, top);
    } else {
      uint32_t* out = d + left;
      for (int x = 0, n = 0; n < shown_w; ++x) {
        uint32_t px;
        Convert(&px, s + x, 1, order, top);
        for (int r = 0; r < k && n < shown_w; ++r, ++n) *out++ = px;
      }
    }
    rows::Fill(d + right, static_cast<size_t>(g.window_w - right), top);
  }
}

}  // namespace tw
