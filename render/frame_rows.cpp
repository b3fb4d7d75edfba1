// One frame written row by row. Done one call after the other, the wave's
// 161 strips each walk down all 481 rows of Q and W, a new cache line of both
// on every row, far more lines than the first-level cache holds; then the
// stamps, the text and finally the present read Q again. Written a row at a
// time, each row of Q gets its strips, black, stamps and text while it is in
// cache, and each row of W is fetched once.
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
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "helpers/mainm.h"
#include "raster/font.h"
#include "raster/row_ops.h"
#include "render/trail.h"
#include "render/wave.h"
#include "sprites/sprite_bank.h"

namespace tw {
namespace {

// The plan has room for the program's frame: the wave's strips and the
// stamps that a back buffer of Form1's 641 x 481 can show.
constexpr int kPlanWidth = 641, kPlanHeight = 481;

// A trail's stamps that land on Q, with repeats of one position dropped,
// step along a line with both coordinates monotone, each one at least a
// column or a row on from the one before: at most (w + 39) + (h + 39) - 1 of
// them touch a w x h Q. A larger Q whose trail does not fit is drawn by the
// calls.
constexpr int kMaxStamps = (kPlanWidth + kStampSize - 1) + (kPlanHeight + kStampSize - 1) - 1;

// How many rows ahead of the strips W's rows are fetched (see WriteRow).
constexpr int kPrefetchRows = 4;

struct FramePlan {
  // The strips: strip k covers columns [4k, 4k + 4) of Q from the same
  // columns of W, the last one cut short by either's right edge; together
  // they cover columns [0, right). Row y, column 4k + i of Q comes from W's
  // pixel at[k] + y * pitch + i for y in [top[k], bottom[k]), the rows of Q
  // the strip meets (none when top[k] == bottom[k]).
  int32_t right = 0;
  int nfull = 0;           // the strips kWaveStripWidth wide
  int32_t last_width = 0;  // the strip after them, cut short; none when 0
  std::array<ptrdiff_t, kWaveStrips> at;
  std::array<int32_t, kWaveStrips> top, bottom;
  // Rows [all_top, all_bottom) meet every strip.
  int32_t all_top = 0, all_bottom = 0;
  // The farthest that a strip's source row lies below the row it is copied
  // to.
  int32_t lead = 0;

  // The stamps' top-left corners on Q in drawing order, all of one slot. Their
  // y does not decrease along the order unless `falling` (then it does not
  // increase). A corner is left unset until it is planned: the plan is made
  // on every frame, and most frames use a few of them.
  struct Corner {
    int32_t x, y;
  };
  std::array<Corner, kMaxStamps> stamps;
  int nstamps = 0;
  bool rising = false, falling = false;
  const Surface* mask = nullptr;
  const Surface* paint = nullptr;

  // The frame-rate text, as PrintAt hands it to TextOutA.
  std::array<char, 16> text_buf;
  std::string_view text;
  const BitmapFont* font = nullptr;
  uint32_t text_colour = 0;
  int32_t text_top = 0, text_bottom = 0;  // rows of Q it meets
};

void PlanStrips(const Surface& Q, const Surface& W, int32_t Phase, FramePlan& p) {
  // Strips that begin on both Q and W, the rest clipped away whole.
  p.right = std::min({Q.Width(), W.Width(), kWaveStrips * kWaveStripWidth});
  p.nfull = p.right / kWaveStripWidth;
  p.last_width = p.right % kWaveStripWidth;
  const int32_t nstrips = p.nfull + (p.last_width > 0 ? 1 : 0);
  p.all_top = 0;
  p.all_bottom = Q.Height();
  p.lead = INT32_MIN;
  for (int32_t i = 0; i < nstrips; ++i) {
    // As BitBlt clips Q at (x, offset), width x 480, from W at (x, 0).
    const int32_t x = kWaveStripWidth * i;
    const int32_t offset = WaveOffset(i, Phase);
    const int32_t cut = std::max(0, -offset);
    const int32_t top = offset + cut;
    const int32_t h = std::min({kWaveStripHeight - cut, Q.Height() - top, W.Height() - cut});
    const size_t k = static_cast<size_t>(i);
    p.at[k] = static_cast<ptrdiff_t>(x) - static_cast<ptrdiff_t>(offset) * W.Pitch();
    p.top[k] = h > 0 ? top : 0;
    p.bottom[k] = h > 0 ? top + h : 0;
    p.all_top = std::max(p.all_top, p.top[k]);
    p.all_bottom = std::min(p.all_bottom, p.bottom[k]);
    p.lead = std::max(p.lead, -offset);
  }
  if (p.all_bottom < p.all_top) p.all_bottom = p.all_top;
}

// Adds one stamp of the trail, in drawing order, to the plan; nothing when
// it misses Q or repeats the stamp before. False when the plan cannot hold
// the frame: a slot other than the first stamp's, slots of differing or too
// small sizes, no room left, or a trail whose y turns back.
bool AddStamp(const Surface& Q, const SpriteBank& bank, const TrailStamp& t, FramePlan& p) {
  const Surface& mask = bank.DA(t.slot);
  const Surface& paint = bank.DP(t.slot);
  if (p.mask == nullptr) {
    // One slot of one size serves every stamp of a frame.
    if (mask.Width() != paint.Width() || mask.Height() != paint.Height() ||
        mask.Width() < kStampSize || mask.Height() < kStampSize)
      return false;
    p.mask = &mask;
    p.paint = &paint;
  } else if (&mask != p.mask || &paint != p.paint) {
    return false;
  }
  // As BitBlt clips a 40 x 40 transfer from (0, 0) of the slot.
  const int64_t x = t.pos.x, y = t.pos.y;
  if (x + kStampSize <= 0 || x >= Q.Width() || y + kStampSize <= 0 || y >= Q.Height()) return true;
  if (p.nstamps > 0) {
    const FramePlan::Corner& last = p.stamps[static_cast<size_t>(p.nstamps - 1)];
    // The same stamp again changes nothing: ((d & a) | p) & a | p is
    // (d & a) | p.
    if (last.x == t.pos.x && last.y == t.pos.y) return true;
    p.rising = p.rising || y > last.y;
    p.falling = p.falling || y < last.y;
  }
  if (p.nstamps == kMaxStamps || (p.rising && p.falling)) return false;
  p.stamps[static_cast<size_t>(p.nstamps++)] = {t.pos.x, t.pos.y};
  return true;
}

// False when the stamps do not fit the plan; then the calls draw the frame.
bool PlanStamps(const Surface& Q, const SpriteBank& bank, Point MousePos, Point Trail1,
                int16_t NoBlur, FramePlan& p) {
  p.nstamps = 0;
  p.rising = p.falling = false;
  p.mask = p.paint = nullptr;
  bool fits = true;
  ForEachVisibleTrailStamp(MousePos, Trail1, NoBlur, Q.Width(), Q.Height(),
                           [&](const TrailStamp& t) { fits = fits && AddStamp(Q, bank, t, p); });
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
// (the plan's order, or its reverse when falling). Both only grow as y does.
struct StampWindow {
  int lo = 0, hi = 0;
};

inline const FramePlan::Corner& ByY(const FramePlan& p, int j) {
  return p.stamps[static_cast<size_t>(p.falling ? p.nstamps - 1 - j : j)];
}

// Black pixels to copy from, as many as the widest fixed-size copy takes.
constexpr std::array<uint32_t, rows::kNarrow> kBlack{};

// n black pixels, in fixed-size moves: a few at a row's end cost less so
// than a call to the C library.
inline void Black(uint32_t* d, int n) {
  for (; n > rows::kNarrow; n -= rows::kNarrow, d += rows::kNarrow)
    rows::CopyNarrow(d, kBlack.data(), rows::kNarrow);
  if (n > 0) rows::CopyNarrow(d, kBlack.data(), n);
}

// One strip's 4 pixels of a row, in one 16-byte move through an SSE
// register. Said outright because in the unrolled loop below the Windows
// compiler turns a 16-byte memcpy into two 8-byte moves, twice the loads
// and stores.
static_assert(kWaveStripWidth == 4);
inline void CopyStripRow(uint32_t* d, const uint32_t* s) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
#else
  std::memcpy(d, s, 16);
#endif
}

// The strips' pixels of row y, `row` being y * W's pitch. On the rows that
// every strip meets (`every`) without asking each strip; on the others, a
// strip that does not meet the row copies black, chosen without a branch,
// since which ones do follows the wave.
inline void CopyStrips(const FramePlan& p, uint32_t* d, const uint32_t* w0, int y, bool every,
                       ptrdiff_t row) {
  const ptrdiff_t* const at = p.at.data();
  const int nfull = p.nfull;
  if (every) {
#pragma GCC unroll 4
    for (int k = 0; k < nfull; ++k) CopyStripRow(d + kWaveStripWidth * k, w0 + (at[k] + row));
  } else {
    const int32_t* const top = p.top.data();
    const int32_t* const bottom = p.bottom.data();
    for (int k = 0; k < nfull; ++k) {
      const bool meets = y >= top[k] && y < bottom[k];
      const ptrdiff_t i = meets ? at[k] + row : 0;
      CopyStripRow(d + kWaveStripWidth * k, meets ? w0 + i : kBlack.data());
    }
  }
  if (p.last_width > 0) {
    const size_t k = static_cast<size_t>(nfull);
    const bool meets = y >= p.top[k] && y < p.bottom[k];
    rows::CopyNarrow(d + kWaveStripWidth * nfull, meets ? w0 + (p.at[k] + row) : kBlack.data(),
                     p.last_width);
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
  const int pitch = Q.Pitch();
  const ptrdiff_t wpitch = W.Pitch();
  const uint32_t* w0 = W.Row(0);

  // W's rows are read along the wave, a different row for each strip, which
  // the hardware's prefetcher, following one address stream at a time, does
  // not foresee; and between frames (a sleep and a present) W drops out of
  // the caches. So the source row the strips first need a few rows from now
  // is fetched whole, in order, already.
  const int64_t ahead = int64_t{y} + p.lead + kPrefetchRows;
  if (ahead >= 0 && ahead < W.Height()) {
    const char* src = reinterpret_cast<const char*>(w0 + ahead * wpitch);
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(p.right) * 4;
    for (ptrdiff_t i = 0; i < bytes; i += 64) __builtin_prefetch(src + i);
  }

  // The strips, black where one does not meet the row, then black beside
  // them.
  CopyStrips(p, d, w0, y, y >= p.all_top && y < p.all_bottom, static_cast<ptrdiff_t>(y) * wpitch);
  Black(d + p.right, pitch - p.right);

  // The stamps that meet the row, in drawing order.
  while (win.hi < p.nstamps && ByY(p, win.hi).y <= y) ++win.hi;
  while (win.lo < win.hi && ByY(p, win.lo).y + kStampSize <= y) ++win.lo;
  if (win.lo < win.hi) {
    const int first = p.falling ? p.nstamps - win.hi : win.lo;
    const int last = p.falling ? p.nstamps - win.lo : win.hi;
    const int width = Q.Width();
    for (int k = first; k < last; ++k) {
      const FramePlan::Corner& s = p.stamps[static_cast<size_t>(k)];
      const int left = std::max(s.x, 0), right = std::min(s.x + kStampSize, width);
      const int r = y - s.y, c = left - s.x;
      StampRow(d + left, p.mask->Row(r) + c, p.paint->Row(r) + c, right - left);
    }
  }

  // The text over all of it.
  if (y >= p.text_top && y < p.text_bottom)
    TextRow(d, Q.Width(), y, kFpsTextAt.x, kFpsTextAt.y, *p.font, p.text.data(),
            static_cast<int>(p.text.size()), p.text_colour);
}

}  // namespace

ComposedBy ComposeFrame(const FrameParts& f, const LoopState& s, Backend* present) {
  FramePlan plan;
  PlanStrips(f.Q, f.W, s.Phase, plan);
  if (!PlanStamps(f.Q, f.bank, s.MousePos, s.Trail[1], f.NoBlur, plan)) {
    ComposeFrameByCalls(f, s);
    if (present != nullptr) present->PresentRows(f.Q, 0, f.Q.Height());
    return ComposedBy::kCalls;
  }
  PlanText(f.Q, s.Fps, plan);
  f.Q.back_color = 0;  // as SetBackColor(Q, 0) leaves it
  StampWindow win;
  const int h = f.Q.Height();
  for (int band = 0; band < h; band += kBandRows) {
    const int end = std::min(band + kBandRows, h);
    for (int y = band; y < end; ++y) WriteRow(plan, f.Q, f.W, y, win);
    if (present != nullptr) present->PresentRows(f.Q, band, end);
  }
  return ComposedBy::kRows;
}

}  // namespace tw
