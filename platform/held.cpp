// The held drawing of one surface. A frame is a clear, 161 strips 4 pixels
// wide and hundreds of rows high, and a few dozen stamps; done one call after
// the other, every strip touches a new cache line of both pictures on every
// row, more lines than the first-level cache holds, so strip after strip
// would fetch the same lines again. Held in a list and done row by row across
// the whole list, each row is cleared, filled and stamped while in cache, and
// a frame that is only read row by row (the present) is never written to its
// store at all.
//
// Every item of the list writes rows of the held surface only from other
// surfaces, row y from the same source rows whatever else is held, so the
// rows can be done in any order as long as each row takes the items in
// order. Any write to a source writes the list first.
#include "platform/held.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/row_ops.h"

namespace tw {

namespace detail {
thread_local constinit const Surface* held_dest = nullptr;
}  // namespace detail

namespace {

struct List {
  static constexpr int kCapacity = 512;
  static constexpr int kMaxSources = 64;
  static constexpr int kMaxRows = 16384;
  static constexpr int kBands = 64;
  static constexpr int kWords = kCapacity / 64;
  // In op[]: otherwise a RasterOp.
  static constexpr uint8_t kClear = 0xFF;
  static constexpr uint8_t kStamp = 0xFE;  // an AND and then an OR, see below
  static constexpr uint8_t kGlyph = 0xFD;  // a character of text, see below

  Surface* dest = nullptr;  // null: nothing held
  int count = 0;
  // Item k writes rows top[k] .. top[k] + rows[k] - 1, columns x[k] ..
  // x[k] + w[k] - 1; its source pixel for row y, column x[k] + i, is
  // src[k][at[k] + y * pitch[k] + i]. A clear is item 0 when there is one.
  uint8_t op[kCapacity];
  int x[kCapacity], w[kCapacity], top[kCapacity], rows[kCapacity];
  const uint32_t* src[kCapacity];
  ptrdiff_t at[kCapacity], pitch[kCapacity];
  // A stamp is an AND with its source and then an OR with src2, at2 and
  // pitch2 into the same rectangle: the trail's mask and paint in one pass.
  const uint32_t* src2[kCapacity];
  ptrdiff_t at2[kCapacity], pitch2[kCapacity];
  uint32_t clear_value = 0;
  // Items run_begin .. run_end - 1 are copies 4 pixels wide, side by side
  // from one source: the wave's strips. Rows y0 .. y1 - 1 meet some of them,
  // rows b0 .. b1 - 1 all of them.
  int run_begin = 0, run_end = 0;
  int run_y0 = 0, run_y1 = 0, run_b0 = 0, run_b1 = 0;
  // The run reads source columns run_sx .. run_sx + 4 * (run_end -
  // run_begin) - 1, from source row y + run_lead at the most for row y, and
  // the source has run_src_rows rows.
  int run_sx = 0, run_lead = 0, run_src_rows = 0;
  // A glyph sets the pixels of its cell's set bits to a colour: for row y,
  // the bits of cell row y - cell_y, columns c0 .. c0 + w[k] - 1 of the cell
  // landing on x[k] onwards.
  struct Glyph {
    const uint8_t* cell;
    int cell_y, c0, bytes_per_row;
    uint32_t colour;
  };
  Glyph glyph[kCapacity];
  // The other items (neither the clear nor the run) by bands of band_rows
  // rows: bit k of band[b] is set when item k meets a row of band b.
  int band_rows = 1;
  uint64_t band[kBands][kWords];
  // Rows y0 .. y1 - 1 meet some item.
  int items_y0 = 0, items_y1 = 0;
  // The surfaces the items read.
  const Surface* sources[kMaxSources];
  int nsources = 0;
  // How many of the items each row of the store already holds; the count
  // when a row was last brought up to date, 0 while none has been.
  uint16_t done[kMaxRows];
  int last_done = 0;
  // A row composed for reading, as wide as the held surface.
  std::unique_ptr<uint32_t[]> scratch;
  int scratch_width = 0;

  ~List();
};

thread_local List list;

bool IsSource(const List& l, const Surface* s) {
  for (int i = 0; i < l.nsources; ++i)
    if (l.sources[i] == s) return true;
  return false;
}

inline bool Meets(const List& l, int k, int y) {
  return static_cast<unsigned>(y - l.top[k]) < static_cast<unsigned>(l.rows[k]);
}

inline void ApplyItem(const List& l, int k, uint32_t* d, int y) {
  if (l.op[k] == List::kGlyph) {
    const List::Glyph& g = l.glyph[k];
    rows::GlyphRow(d + l.x[k], g.cell + (y - g.cell_y) * g.bytes_per_row, g.c0, g.c0 + l.w[k],
                   g.colour);
    return;
  }
  const uint32_t* s = l.src[k] + (l.at[k] + static_cast<ptrdiff_t>(y) * l.pitch[k]);
  if (l.op[k] == List::kStamp)
    rows::Stamp(d + l.x[k], s, l.src2[k] + (l.at2[k] + static_cast<ptrdiff_t>(y) * l.pitch2[k]),
                l.w[k]);
  else
    rows::Apply(static_cast<RasterOp>(l.op[k]), d + l.x[k], s, l.w[k]);
}

// How many rows ahead the run's source rows are fetched, for runs of how
// many strips.
constexpr int kAhead = 4;
constexpr int kPrefetchFrom = 16;
// Below how many strips a run written to the store goes strip by strip.
constexpr int kRowByRowFrom = 8;

// The wave's strips on row y of a row buffer d, from strip `from` on.
inline void WriteRun(const List& l, uint32_t* d, int y, int from) {
  if (y < l.run_y0 || y >= l.run_y1) return;
  const int b = l.run_begin, e = l.run_end;
  uint32_t* d4 = d + l.x[b];
  const uint32_t* s = l.src[b];
  const ptrdiff_t row = static_cast<ptrdiff_t>(y) * l.pitch[b];
  // The strips read their source along the wave, which the hardware's own
  // prefetching does not follow, and between frames the source drops out of
  // the caches: the source row that the run first needs kAhead rows from now
  // is fetched whole, in order, already. A few strips the hardware follows.
  const int ahead = y + l.run_lead + kAhead;
  if (e - b >= kPrefetchFrom && ahead >= 0 && ahead < l.run_src_rows) {
    const char* p = reinterpret_cast<const char*>(s + ahead * l.pitch[b] + l.run_sx);
    for (int i = 0; i < 16 * (e - b); i += 64) __builtin_prefetch(p + i);
  }
  if (from == b && y >= l.run_b0 && y < l.run_b1) {
#pragma GCC unroll 4
    for (int k = b; k < e; ++k) std::memcpy(d4 + 4 * (k - b), s + (l.at[k] + row), 16);
  } else {
    for (int k = from; k < e; ++k)
      if (Meets(l, k, y)) std::memcpy(d4 + 4 * (k - b), s + (l.at[k] + row), 16);
  }
}

// The other items from..to - 1 that meet row y.
inline void WriteOthers(const List& l, uint32_t* d, int y, int from, int to) {
  if (from >= to) return;
  const uint64_t* bits = l.band[y / l.band_rows];
  const int last = (to - 1) / 64;
  for (int i = from / 64; i <= last; ++i) {
    uint64_t m = bits[i];
    if (i == from / 64) m &= ~uint64_t{0} << (from % 64);
    if (i == last && to % 64 != 0) m &= ~(~uint64_t{0} << (to % 64));
    while (m != 0) {
      const int k = 64 * i + std::countr_zero(m);
      m &= m - 1;
      if (Meets(l, k, y)) ApplyItem(l, k, d, y);
    }
  }
}

// The items from k0 on, in order, on row y of a row buffer d; a clear fills
// `clear_len` pixels of it.
// The clear, item 0, on row y of a row buffer d, `clear_len` pixels long.
// Where the strips follow at once and cover the row, only the pixels beside
// them.
inline void ClearRow(const List& l, uint32_t* d, int y, size_t clear_len) {
  const uint32_t v = l.clear_value;
  if (l.run_begin == 1 && l.run_end > 1 && y >= l.run_b0 && y < l.run_b1) {
    const size_t a = static_cast<size_t>(l.x[1]);
    const size_t b = a + 4 * static_cast<size_t>(l.run_end - 1);
    rows::Fill(d, a, v);
    if (b < clear_len) rows::Fill(d + b, clear_len - b, v);
  } else {
    rows::Fill(d, clear_len, v);
  }
}

void ApplyItems(const List& l, uint32_t* d, int y, int k0, size_t clear_len) {
  int k = k0;
  if (k == 0 && l.op[0] == List::kClear) {
    ClearRow(l, d, y, clear_len);
    k = 1;
  }
  if (l.run_end > l.run_begin && k < l.run_end) {
    WriteOthers(l, d, y, k, l.run_begin);
    WriteRun(l, d, y, std::max(k, l.run_begin));
    k = l.run_end;
  }
  WriteOthers(l, d, y, k, l.count);
}

// Brings row y of the store up to date.
inline void DoRow(List& l, int y) {
  const int k0 = l.done[y];
  if (k0 == l.count) return;
  const Surface& s = *l.dest;
  ApplyItems(l, HeldDrawing::Store(s, y), y, k0, static_cast<size_t>(s.Pitch()));
  l.done[y] = static_cast<uint16_t>(l.count);
  l.last_done = l.count;
}

// Empties the list of the held surface, which stays held.
void DropItems(List& l) {
  const int words = (l.count + 63) / 64;
  const int bands = (l.dest->Height() + l.band_rows - 1) / l.band_rows;
  for (int b = 0; b < bands; ++b) std::fill_n(l.band[b], words, uint64_t{0});
  l.count = 0;
  l.run_begin = l.run_end = 0;
  l.nsources = 0;
  if (l.last_done > 0) {
    std::fill_n(l.done, l.dest->Height(), uint16_t{0});
    l.last_done = 0;
  }
}

void Open(List& l, Surface& dest) {
  l.dest = &dest;
  detail::held_dest = &dest;
  l.band_rows = (dest.Height() + List::kBands - 1) / List::kBands;
  if (l.scratch_width < dest.Width()) {
    l.scratch = std::make_unique<uint32_t[]>(static_cast<size_t>(dest.Width()));
    l.scratch_width = dest.Width();
  }
}

// Drops the list and holds nothing; what the store holds stays.
void Close(List& l) {
  DropItems(l);
  l.dest = nullptr;
  detail::held_dest = nullptr;
}

// Writes everything held into the store and closes the list.
// When no row has been brought up to date alone and nothing comes between
// the clear and the strips, the clear and the strips go row by row together
// and the items after them one after the other, each over all its rows, as
// the calls themselves would have done them. A few strips alone go one after
// the other too.
void Finish(List& l) {
  if (l.dest == nullptr) return;
  const Surface& s = *l.dest;
  const bool clear = l.count > 0 && l.op[0] == List::kClear;
  const int head = clear ? 1 : 0;
  const bool run = l.run_end > l.run_begin;
  if (l.count == 0) {
  } else if (l.last_done == 0 && (!run || l.run_begin == head)) {
    int k = head;
    if (clear || (run && l.run_end - l.run_begin >= kRowByRowFrom)) {
      const size_t pitch = static_cast<size_t>(s.Pitch());
      const int y0 = clear ? 0 : l.run_y0, y1 = clear ? s.Height() : l.run_y1;
      for (int y = y0; y < y1; ++y) {
        uint32_t* row = HeldDrawing::Store(s, y);
        if (clear) ClearRow(l, row, y, pitch);
        if (run) WriteRun(l, row, y, l.run_begin);
      }
      k = run ? l.run_end : head;
    }
    for (; k < l.count; ++k)
      for (int y = l.top[k]; y < l.top[k] + l.rows[k]; ++y)
        ApplyItem(l, k, HeldDrawing::Store(s, y), y);
  } else {
    for (int y = l.items_y0; y < l.items_y1; ++y) DoRow(l, y);
  }
  Close(l);
}

List::~List() { Finish(*this); }

// Row y of the held surface as it stands.
const uint32_t* Composed(List& l, int y) {
  const Surface& s = *l.dest;
  const int k0 = l.done[y];
  if (k0 == l.count) return HeldDrawing::Store(s, y);
  uint32_t* t = l.scratch.get();
  const size_t n = static_cast<size_t>(s.Width());
  // A row that holds nothing yet starts from the clear, when there is one.
  if (!(k0 == 0 && l.op[0] == List::kClear))
    std::memcpy(t, HeldDrawing::Store(s, y), n * sizeof(uint32_t));
  ApplyItems(l, t, y, k0, n);
  return t;
}

void Add(List& l, uint8_t op, int x, int y, int w, int h, const Surface* src, int sx, int sy,
         const uint32_t* src_store, ptrdiff_t at, ptrdiff_t pitch) {
  bool new_source = src != nullptr && !IsSource(l, src);
  if (l.count == List::kCapacity || (new_source && l.nsources == List::kMaxSources)) {
    Surface& dest = *l.dest;
    Finish(l);
    Open(l, dest);
    new_source = src != nullptr;
  }
  if (new_source) l.sources[l.nsources++] = src;
  if (op == SRCPAINT && l.count > 0) {
    // An OR over the rectangle of the AND just before it joins that item,
    // unless some row already holds the AND alone.
    const int j = l.count - 1;
    if (l.op[j] == SRCAND && l.x[j] == x && l.top[j] == y && l.w[j] == w && l.rows[j] == h &&
        l.last_done <= j) {
      l.op[j] = List::kStamp;
      l.src2[j] = src_store;
      l.at2[j] = at;
      l.pitch2[j] = pitch;
      return;
    }
  }
  const int k = l.count++;
  l.items_y0 = k == 0 ? y : std::min(l.items_y0, y);
  l.items_y1 = k == 0 ? y + h : std::max(l.items_y1, y + h);
  l.op[k] = op;
  l.x[k] = x;
  l.w[k] = w;
  l.top[k] = y;
  l.rows[k] = h;
  l.src[k] = src_store;
  l.at[k] = at;
  l.pitch[k] = pitch;
  if (op == List::kClear) return;
  const int b = l.run_begin;
  if (op == SRCCOPY && w == 4) {
    if (l.run_end == b) {
      l.run_begin = k;
      l.run_end = k + 1;
      l.run_y0 = l.run_b0 = y;
      l.run_y1 = l.run_b1 = y + h;
      l.run_sx = sx;
      l.run_lead = sy - y;
      l.run_src_rows = src->Height();
      return;
    }
    if (l.run_end == k && x == l.x[b] + 4 * (k - b) && sx == l.run_sx + 4 * (k - b) &&
        src_store == l.src[b] && pitch == l.pitch[b]) {
      l.run_lead = std::max(l.run_lead, sy - y);
      l.run_end = k + 1;
      l.run_y0 = std::min(l.run_y0, y);
      l.run_y1 = std::max(l.run_y1, y + h);
      l.run_b0 = std::max(l.run_b0, y);
      l.run_b1 = std::min(l.run_b1, y + h);
      if (l.run_b0 > l.run_b1) l.run_b0 = l.run_b1;
      return;
    }
  }
  for (int b = y / l.band_rows; b <= (y + h - 1) / l.band_rows; ++b)
    l.band[b][k / 64] |= uint64_t{1} << (k % 64);
}

void AddGlyph(List& l, int x, int y, int w, int h, const List::Glyph& g) {
  Add(l, List::kGlyph, x, y, w, h, nullptr, 0, 0, nullptr, 0, 0);
  l.glyph[l.count - 1] = g;
}

void AddTransfer(List& l, int x, int y, int w, int h, const Surface& src, int sx, int sy,
                 RasterOp op) {
  const ptrdiff_t pitch = src.Pitch();
  const ptrdiff_t at = (static_cast<ptrdiff_t>(sy) - y) * pitch + sx;
  Add(l, static_cast<uint8_t>(op), x, y, w, h, &src, sx, sy, HeldDrawing::Store(src, 0), at,
      pitch);
}

// The copies that open a list: as narrow as the wave's strips.
constexpr int kOpenWidth = rows::kNarrow;

}  // namespace

bool HeldDrawing::Take(Surface& dest, int x, int y, int w, int h, const Surface& src, int sx,
                       int sy, RasterOp op) {
  List& l = list;
  if (l.dest == &dest) {
    if (&src == &dest) {
      Finish(l);
      return false;
    }
    AddTransfer(l, x, y, w, h, src, sx, sy, op);
    return true;
  }
  if (l.dest != nullptr) {
    const bool writes_source = IsSource(l, &dest);
    if (&src == l.dest && !writes_source) {
      // Out of the held surface into another: its rows as they stand.
      for (int r = 0; r < h; ++r)
        rows::Apply(op, Store(dest, y + r) + x, Composed(l, sy + r) + sx, w);
      return true;
    }
    if (writes_source || &src == l.dest) Finish(l);
  }
  if (op == SRCCOPY && w <= kOpenWidth && &src != &dest) {
    Finish(l);
    Open(l, dest);
    AddTransfer(l, x, y, w, h, src, sx, sy, op);
    return true;
  }
  return false;
}

void HeldDrawing::Clear(Surface& s, uint32_t value) {
  List& l = list;
  if (l.dest == &s) {
    DropItems(l);
  } else {
    Finish(l);
    Open(l, s);
  }
  l.clear_value = value;
  Add(l, List::kClear, 0, 0, 0, s.Height(), nullptr, 0, 0, nullptr, 0, 0);
}

bool HeldDrawing::Glyph(Surface& s, int x, int y, const uint8_t* cell, int bytes_per_row,
                        int c0, int c1, int r0, int r1, uint32_t colour) {
  List& l = list;
  if (l.dest != &s) return false;
  AddGlyph(l, x + c0, y + r0, c1 - c0, r1 - r0, {cell, y, c0, bytes_per_row, colour});
  return true;
}

void HeldDrawing::Destroyed(const Surface* s) {
  List& l = list;
  if (l.dest == s)
    Close(l);
  else if (IsSource(l, s))
    Finish(l);
}

namespace detail {

void BeforeStore(const Surface* s, bool write) {
  List& l = list;
  if (l.dest == s || (write && IsSource(l, s))) Finish(l);
}

void BeforeRow(const Surface* s, int y, bool write) {
  List& l = list;
  if (l.dest == s)
    DoRow(l, y);
  else if (write && IsSource(l, s))
    Finish(l);
}

const uint32_t* HeldRow(int y) { return Composed(list, y); }

}  // namespace detail

}  // namespace tw
