// One frame written row by row. Done one call after the other, the wave's
// 161 strips each walk down all 481 rows of Q and W, a new cache line of both
// on every row, far more lines than the first-level cache holds; then the
// stamps, the text and finally the present read Q again. Written a row at a
// time, each row of Q is cleared, filled, stamped and lettered while it is
// in cache, and each row of W is fetched once.
//
// The plan makes this possible without asking per pixel what covers it:
// every strip meets a band of rows, and the stamps that meet row y are a
// contiguous run of the trail, because a trail's stamps move monotonically
// down (or up) along its line. Two indices walk that run down the rows.
#include "render/frame_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "helpers/mainm.h"
#include "raster/font.h"
#include "raster/row_ops.h"
#include "render/trail.h"
#include "sprites/sprite_bank.h"

namespace tw {
namespace {

// A trail's stamps that land on Q, with repeats of one position dropped,
// step along a line with both coordinates monotone: at most one per column
// and row they pass, 641 + 39 + 481 + 39 for the program's Q. A larger Q
// whose trail does not fit is drawn by the calls.
constexpr int kMaxStamps = 2048;

// How many rows ahead of the strips W's rows are fetched (see WriteRow).
constexpr int kPrefetchRows = 4;

struct StripRows {
  int32_t x, width;     // columns of Q (and of W)
  int32_t top, bottom;  // rows [top, bottom) of Q that it meets
  ptrdiff_t at;         // row y, column x + i comes from W's pixel at + y * pitch + i
};

struct StampRows {
  int32_t x, y;         // top-left corner on Q
  int32_t left, right;  // columns [left, right) of Q that it covers
};

// Strips first .. first + count - 1 of the plan, all `width` columns wide,
// strip first + k at column x + k * step of Q: a layout's strips, side by
// side, bar one cut short by Q's edge.
struct StripRun {
  int32_t first, count, width;
  int32_t x, step;
};

struct FramePlan {
  // The strips in drawing order, and their `at` alone, for the rows where
  // every strip is copied.
  std::array<StripRows, kMaxLayoutStrips> strips;
  std::array<ptrdiff_t, kMaxLayoutStrips> at;
  int nstrips = 0;
  std::array<StripRun, kMaxLayoutStrips> runs;
  int nruns = 0;
  // Rows [all_top, all_bottom) meet every strip; there the strips cover
  // columns [cover_left, cover_right) whole when `covered`.
  int32_t all_top = 0, all_bottom = 0;
  bool covered = false;
  int32_t cover_left = 0, cover_right = 0;
  // Every run takes a fixed-size copy (width <= rows::kNarrow), which writes
  // black where its strip does not meet the row.
  bool narrow = true;
  // The farthest that a strip's source row lies below the row it is copied
  // to, and the columns of W the strips read.
  int32_t lead = 0;
  int32_t src_left = 0, src_right = 0;

  // The stamps in drawing order, all of one slot. `ascending`: their y does
  // not decrease along the order (otherwise it does not increase).
  std::array<StampRows, kMaxStamps> stamps;
  int nstamps = 0;
  bool ascending = true;
  const Surface* mask = nullptr;
  const Surface* paint = nullptr;

  // The frame-rate text, as PrintAt hands it to TextOutA.
  std::array<char, 16> text_buf;
  std::string_view text;
  const BitmapFont* font = nullptr;
  uint32_t text_colour = 0;
  int32_t text_top = 0, text_bottom = 0;  // rows of Q it meets
};

void PlanStrips(const Surface& Q, const Surface& W, int32_t Phase, const StripLayout& layout,
                FramePlan& p) {
  p.nstrips = 0;
  p.nruns = 0;
  p.all_top = 0;
  p.all_bottom = Q.Height();
  p.lead = INT32_MIN;
  p.src_left = INT32_MAX;
  p.src_right = INT32_MIN;
  int64_t widths = 0;
  for (int32_t n = 0; n < layout.count; ++n) {
    const int32_t i = layout.reversed ? layout.count - 1 - n : n;
    // As BitBlt clips Q at (x, offset), width x 480, from W at (x, 0).
    const int64_t x = int64_t{layout.width} * i;
    const int32_t offset = WaveOffset(i, Phase);
    const int64_t cut = std::max<int64_t>(0, -int64_t{offset});
    const int64_t top = offset + cut;
    const int64_t w = std::min<int64_t>({layout.width, Q.Width() - x, W.Width() - x});
    const int64_t h =
        std::min<int64_t>({kWaveStripHeight - cut, Q.Height() - top, W.Height() - cut});
    if (w <= 0 || h <= 0) continue;
    StripRows& st = p.strips[static_cast<size_t>(p.nstrips++)];
    st.x = static_cast<int32_t>(x);
    st.width = static_cast<int32_t>(w);
    st.top = static_cast<int32_t>(top);
    st.bottom = static_cast<int32_t>(top + h);
    st.at = static_cast<ptrdiff_t>(x) - static_cast<ptrdiff_t>(offset) * W.Pitch();
    p.at[static_cast<size_t>(p.nstrips - 1)] = st.at;
    // It joins the run before it when as wide and as far on as the strip
    // before was.
    StripRun* run = p.nruns > 0 ? &p.runs[static_cast<size_t>(p.nruns - 1)] : nullptr;
    if (run != nullptr && run->width == st.width &&
        (run->count == 1 || st.x == run->x + run->count * run->step)) {
      if (run->count == 1) run->step = st.x - run->x;
      ++run->count;
    } else {
      p.runs[static_cast<size_t>(p.nruns++)] = {p.nstrips - 1, 1, st.width, st.x, 0};
    }
    p.all_top = std::max(p.all_top, st.top);
    p.all_bottom = std::min(p.all_bottom, st.bottom);
    p.lead = std::max(p.lead, -offset);
    p.src_left = std::min(p.src_left, st.x);
    p.src_right = std::max(p.src_right, st.x + st.width);
    widths += w;
  }
  if (p.all_bottom < p.all_top) p.all_bottom = p.all_top;
  p.narrow = true;
  for (int r = 0; r < p.nruns; ++r)
    p.narrow = p.narrow && p.runs[static_cast<size_t>(r)].width <= rows::kNarrow;
  // The strips of a layout lie side by side without overlapping, so they
  // cover their columns whole when their widths add up to the span.
  p.covered = p.nstrips > 0 && widths == p.src_right - p.src_left;
  p.cover_left = p.covered ? p.src_left : 0;
  p.cover_right = p.covered ? p.src_right : 0;
}

// False when the stamps do not fit the plan; then the calls draw the frame.
bool PlanStamps(const Surface& Q, const SpriteBank& bank, Point MousePos, Point Trail1,
                int16_t NoBlur, FramePlan& p) {
  p.nstamps = 0;
  p.ascending = true;
  p.mask = p.paint = nullptr;
  bool fits = true, rising = false, falling = false;
  ForEachVisibleTrailStamp(MousePos, Trail1, NoBlur, Q.Width(), Q.Height(),
                           [&](const TrailStamp& t) {
                             if (!fits) return;
                             const Surface& mask = bank.DA(t.slot);
                             const Surface& paint = bank.DP(t.slot);
                             if (p.mask == nullptr) {
                               p.mask = &mask;
                               p.paint = &paint;
                             }
                             // One slot of one size serves every stamp of a frame.
                             if (&mask != p.mask || &paint != p.paint ||
                                 mask.Width() != paint.Width() || mask.Height() != paint.Height() ||
                                 mask.Width() < kStampSize || mask.Height() < kStampSize) {
                               fits = false;
                               return;
                             }
                             // As BitBlt clips a 40 x 40 transfer from (0, 0) of the slot.
                             const int64_t x = t.pos.x, y = t.pos.y;
                             const int64_t left = std::max<int64_t>(x, 0),
                                           right = std::min<int64_t>(x + kStampSize, Q.Width());
                             const int64_t top = std::max<int64_t>(y, 0),
                                           bottom = std::min<int64_t>(y + kStampSize, Q.Height());
                             if (left >= right || top >= bottom) return;
                             if (p.nstamps > 0) {
                               const StampRows& last = p.stamps[static_cast<size_t>(p.nstamps - 1)];
                               // The same stamp again changes nothing: ((d & a) | p) & a | p is
                               // (d & a) | p.
                               if (last.x == x && last.y == y) return;
                               rising = rising || y > last.y;
                               falling = falling || y < last.y;
                             }
                             if (p.nstamps == kMaxStamps || (rising && falling)) {
                               fits = false;
                               return;
                             }
                             p.stamps[static_cast<size_t>(p.nstamps++)] = {
                                 static_cast<int32_t>(x), static_cast<int32_t>(y),
                                 static_cast<int32_t>(left), static_cast<int32_t>(right)};
                           });
  p.ascending = !falling;
  return fits;
}

void PlanText(const Surface& Q, int32_t Fps, FramePlan& p) {
  p.text = FpsText(Fps, p.text_buf);
  p.font = Q.font;
  p.text_colour = static_cast<uint32_t>(Q.fore_color);
  p.text_top = p.text_bottom = 0;
  if (p.font == nullptr) return;
  p.text_top = std::clamp(kFpsTextAt.y, 0, Q.Height());
  p.text_bottom = std::clamp(kFpsTextAt.y + p.font->height, 0, Q.Height());
}

// The stamps that meet row y: indices [lo, hi) of the stamps sorted by y
// (the plan's order when ascending, its reverse otherwise). Both only grow
// as y does.
struct StampWindow {
  int lo = 0, hi = 0;
};

inline const StampRows& ByY(const FramePlan& p, int j) {
  return p.stamps[static_cast<size_t>(p.ascending ? j : p.nstamps - 1 - j)];
}

// A run's strips on row `row` of W: fixed-size copies for every narrow
// width, so that no layout of the strips is slower than another. On the rows
// that every strip meets (kEvery), without asking each strip.
struct RunArgs {
  uint32_t* d;            // where the run's first strip goes on the row
  ptrdiff_t step;         // and how far on each next one goes
  const uint32_t* w0;     // W's first row
  ptrdiff_t row;          // y * W's pitch
  const ptrdiff_t* at;    // the strips' `at`
  const StripRows* rows;  // the strips, for the rows they meet
  int count, width, y;
};
using CopyRunFn = void (*)(const RunArgs&);

// Black pixels to copy from, as many as the widest fixed-size copy takes.
constexpr std::array<uint32_t, rows::kNarrow> kBlack{};

// n black pixels, in fixed-size moves: a few at a row's end cost less so
// than a call to the C library.
inline void Black(uint32_t* d, int n) {
  for (; n > rows::kNarrow; n -= rows::kNarrow, d += rows::kNarrow)
    rows::CopyNarrow(d, kBlack.data(), rows::kNarrow);
  if (n > 0) rows::CopyNarrow(d, kBlack.data(), n);
}

// kWidth pixels (any number when 0): 16-byte pieces through SSE registers,
// then a smaller move for the rest. Said outright because in the unrolled
// loops below the Windows compiler turns a 16-byte memcpy into two 8-byte
// moves, twice the loads and stores.
template <int kWidth>
inline void CopyPixels(uint32_t* d, const uint32_t* s, size_t bytes) {
  if constexpr (kWidth == 0) {
    std::memcpy(d, s, bytes);
  } else {
    constexpr int kPieces = kWidth / 4, kTail = kWidth % 4;
    for (int i = 0; i < kPieces; ++i) {
#if defined(__SSE2__)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)));
#else
      std::memcpy(d + 4 * i, s + 4 * i, 16);
#endif
    }
    if constexpr (kTail > 0)
      std::memcpy(d + 4 * kPieces, s + 4 * kPieces, kTail * sizeof(uint32_t));
  }
}

template <int kWidth, bool kEvery>
void CopyRun(const RunArgs& a) {
  // Local copies: the stores below may alias anything, so fields read through
  // `a` would be read again after each one.
  uint32_t* d = a.d;
  const ptrdiff_t step = a.step, row = a.row;
  const uint32_t* const w0 = a.w0;
  const ptrdiff_t* const at = a.at;
  const StripRows* const rows = a.rows;
  const int count = a.count, y = a.y;
  const size_t bytes = static_cast<size_t>(kWidth > 0 ? kWidth : a.width) * sizeof(uint32_t);
  if constexpr (kEvery) {
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k, d += step) CopyPixels<kWidth>(d, w0 + (at[k] + row), bytes);
  } else if constexpr (kWidth > 0) {
    // Whether a strip meets the row follows the wave: black for those that
    // do not, chosen without a branch.
    for (int k = 0; k < count; ++k, d += step) {
      const bool meets = y >= rows[k].top && y < rows[k].bottom;
      const ptrdiff_t i = meets ? at[k] + row : 0;
      CopyPixels<kWidth>(d, meets ? w0 + i : kBlack.data(), bytes);
    }
  } else {
    for (int k = 0; k < count; ++k, d += step)
      if (y >= rows[k].top && y < rows[k].bottom) CopyPixels<kWidth>(d, w0 + (at[k] + row), bytes);
  }
}

template <bool kEvery, size_t... kWidths>
constexpr std::array<CopyRunFn, sizeof...(kWidths)> MakeCopyRuns(std::index_sequence<kWidths...>) {
  return {CopyRun<static_cast<int>(kWidths), kEvery>...};
}
// Indexed by width, 1 to 16; 0 takes any width.
constexpr auto kCopyRuns = MakeCopyRuns<true>(std::make_index_sequence<rows::kNarrow + 1>());
constexpr auto kCopySomeRuns = MakeCopyRuns<false>(std::make_index_sequence<rows::kNarrow + 1>());

inline void CopyStrips(const FramePlan& p, uint32_t* d, const uint32_t* w0, int y, bool every,
                       ptrdiff_t wpitch) {
  const auto& copies = every ? kCopyRuns : kCopySomeRuns;
  for (int r = 0; r < p.nruns; ++r) {
    const StripRun& run = p.runs[static_cast<size_t>(r)];
    const size_t i =
        run.width < static_cast<int>(copies.size()) ? static_cast<size_t>(run.width) : 0;
    copies[i](RunArgs{d + run.x, run.step, w0, static_cast<ptrdiff_t>(y) * wpitch,
                      p.at.data() + run.first, p.strips.data() + run.first, run.count, run.width,
                      y});
  }
}

inline void StampRow(uint32_t* d, const uint32_t* a, const uint32_t* q, int w) {
  // A whole stamp's row unrolls into full vectors.
  if (w == kStampSize)
    rows::StampRow(d, a, q, kStampSize);
  else
    rows::StampRow(d, a, q, w);
}

void WriteRow(const FramePlan& p, Surface& Q, const Surface& W, int y, StampWindow& win) {
  uint32_t* d = Q.Row(y);
  const size_t pitch = static_cast<size_t>(Q.Pitch());
  const ptrdiff_t wpitch = W.Pitch();
  const uint32_t* w0 = W.Row(0);

  // W's rows are read along the wave, a different row for each strip, which
  // the hardware's prefetcher, following one address stream at a time, does
  // not foresee; and between frames (a sleep and a present) W drops out of
  // the caches. So the source row the strips first need a few rows from now
  // is fetched whole, in order, already.
  const int64_t ahead = int64_t{y} + p.lead + kPrefetchRows;
  if (p.nstrips > 0 && ahead >= 0 && ahead < W.Height()) {
    const char* src = reinterpret_cast<const char*>(w0 + (ahead * wpitch + p.src_left));
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(p.src_right - p.src_left) * 4;
    for (ptrdiff_t i = 0; i < bytes; i += 64) __builtin_prefetch(src + i);
  }

  // Black, then the strips. Where they cover the row, only beside them: a
  // strip of a layout of narrow strips that does not meet the row copies
  // black instead.
  const bool all = y >= p.all_top && y < p.all_bottom;
  if (p.covered && (all || p.narrow)) {
    Black(d, p.cover_left);
    Black(d + p.cover_right, static_cast<int>(pitch) - p.cover_right);
  } else {
    rows::Fill(d, pitch, 0);
  }
  CopyStrips(p, d, w0, y, all, wpitch);

  // The stamps that meet the row, in drawing order.
  while (win.hi < p.nstamps && ByY(p, win.hi).y <= y) ++win.hi;
  while (win.lo < win.hi && ByY(p, win.lo).y + kStampSize <= y) ++win.lo;
  if (win.lo < win.hi) {
    const int first = p.ascending ? win.lo : p.nstamps - win.hi;
    const int last = p.ascending ? win.hi : p.nstamps - win.lo;
    for (int k = first; k < last; ++k) {
      const StampRows& s = p.stamps[static_cast<size_t>(k)];
      const int r = y - s.y, c = s.left - s.x;
      StampRow(d + s.left, p.mask->Row(r) + c, p.paint->Row(r) + c, s.right - s.left);
    }
  }

  // The text over all of it.
  if (y >= p.text_top && y < p.text_bottom)
    TextRow(d, Q.Width(), y, kFpsTextAt.x, kFpsTextAt.y, *p.font, p.text.data(),
            static_cast<int>(p.text.size()), p.text_colour);
}

}  // namespace

ComposedBy ComposeFrameWithStrips(const FrameParts& f, const LoopState& s,
                                  const StripLayout& layout) {
  if (layout.count < 0 || layout.count > kMaxLayoutStrips || layout.width < 1)
    throw std::invalid_argument("strip layout out of range");
  FramePlan plan;
  PlanStrips(f.Q, f.W, s.Phase, layout, plan);
  if (!PlanStamps(f.Q, f.bank, s.MousePos, s.Trail[1], f.NoBlur, plan)) {
    ComposeFrameByCalls(f, s, layout);
    return ComposedBy::kCalls;
  }
  PlanText(f.Q, s.Fps, plan);
  f.Q.back_color = 0;  // as SetBackColor(Q, 0) leaves it
  StampWindow win;
  for (int y = 0; y < f.Q.Height(); ++y) WriteRow(plan, f.Q, f.W, y, win);
  return ComposedBy::kRows;
}

ComposedBy ComposeFrame(const FrameParts& f, const LoopState& s) {
  return ComposeFrameWithStrips(f, s, StripLayout{});
}

}  // namespace tw
