// Narrow copies that BitBlt holds back and writes later, row by row across
// all of them: whatever reads or writes pixels afterwards must find exactly
// what one transfer after the other would have left.
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/surface.h"
#include "tests/surface_reference.h"

namespace tw {
namespace {

using testing::Apply;
using testing::Storage;

// A surface's pixels as the plain model keeps them: every pixel of the
// storage, the padding after each row included.
struct Model {
  int width, height, pitch;
  std::vector<uint32_t> px;
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * pitch + x]; }
};

// One transfer a pixel at a time, from a copy of the source taken first.
void ModelBlt(Model& d, int x, int y, int w, int h, const Model& s, int sx, int sy,
              RasterOp op) {
  const std::vector<uint32_t> snap = s.px;
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      const int64_t i = int64_t{c} - x, j = int64_t{r} - y;
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      const int64_t ssx = sx + i, ssy = sy + j;
      if (ssx < 0 || ssy < 0 || ssx >= s.width || ssy >= s.height) continue;
      d.at(c, r) = Apply(op, d.at(c, r), snap[static_cast<size_t>(ssy) * s.pitch + ssx]);
    }
}

struct Pictures {
  std::vector<std::unique_ptr<Surface>> real;
  std::vector<Model> model;
  explicit Pictures(uint32_t seed) {
    std::mt19937 rng(seed);
    // Wide ones take more than a full list of one-pixel strips side by side;
    // a tall one has several rows to each band of the held list's index.
    for (auto [w, h] : {std::pair{37, 23}, {41, 29}, {300, 9}, {16, 40}, {641, 6}, {23, 200}}) {
      real.push_back(std::make_unique<Surface>(w, h));
      Surface& s = *real.back();
      Model m{w, h, s.Pitch(), {}};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < s.Pitch(); ++x) {
          const uint32_t v = static_cast<uint32_t>(rng());
          s.Row(y)[x] = v;
          m.px.push_back(v);
        }
      model.push_back(std::move(m));
    }
  }
  int size() const { return static_cast<int>(real.size()); }
  void Blt(int di, int x, int y, int w, int h, int si, int sx, int sy, RasterOp op) {
    BitBlt(*real[di], x, y, w, h, *real[si], sx, sy, op);
    ModelBlt(model[di], x, y, w, h, model[si], sx, sy, op);
  }
};

TEST(DeferredCopies, RandomSequencesMatchOneTransferAfterTheOther) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Pictures p(seed);
    std::mt19937 rng(seed * 7919u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < 60; ++step) {
      const int kind = pick(0, 12);
      if (kind == 12) {
        // Text, now and then cut at an edge, into whatever surface.
        const int i = pick(0, p.size() - 1);
        Model& m = p.model[i];
        Surface& sf = *p.real[i];
        const BitmapFont& f = FixedFont();
        sf.font = &f;
        sf.fore_color = pick(0, 0xFFFFFF);
        const char text[] = "Fps 90!";
        const int n = pick(1, 7), x = pick(-12, m.width), y = pick(-20, m.height);
        TextOutA(sf, x, y, text, n);
        for (int c = 0; c < n; ++c)
          for (int r = 0; r < f.height; ++r)
            for (int b = 0; b < f.width; ++b) {
              const uint8_t* cell = f.Cell(static_cast<unsigned char>(text[c]));
              const int px = x + c * f.width + b, py = y + r;
              if (px >= 0 && py >= 0 && px < m.width && py < m.height &&
                  (cell[r * f.BytesPerRow() + b / 8] & (0x80 >> (b % 8))))
                m.at(px, py) = static_cast<uint32_t>(sf.fore_color);
            }
      } else if (kind == 11) {
        // A frame's order: a clear, strips 4 pixels wide side by side at
        // wavy heights, a few stamps ANDed and ORed over them.
        const int di = pick(0, p.size() - 1);
        const int si = (di + pick(1, p.size() - 1)) % p.size();
        const Model& d = p.model[di];
        const Colour c = pick(0, 1) ? 0 : pick(0, 0xFFFFFF);
        SetBackColor(*p.real[di], c);
        for (uint32_t& v : p.model[di].px) v = static_cast<uint32_t>(c);
        const int x0 = pick(-6, 2), amp = pick(0, 6);
        for (int x = x0, k = 0; x < d.width; x += 4, ++k) {
          p.Blt(di, x, (k * 3) % (2 * amp + 1) - amp, 4, d.height + pick(-2, 0), si, x, 0, SRCCOPY);
          if (pick(0, 15) == 0) {
            // A pixel written in the middle of the strips, as text is.
            const int px = pick(0, d.width - 1), py = pick(0, d.height - 1);
            const uint32_t v = static_cast<uint32_t>(rng());
            p.real[di]->SetPixel(px, py, v);
            p.model[di].at(px, py) = v;
          }
        }
        for (int n = pick(0, 6); n > 0; --n) {
          const int sj = pick(0, p.size() - 1);
          if (sj == di) continue;
          const int x = pick(-10, d.width), y = pick(-10, d.height), w = pick(1, 45),
                    h = pick(1, 45);
          p.Blt(di, x, y, w, h, sj, 0, 0, SRCAND);
          if (pick(0, 3) == 0) {
            // Between a stamp's mask and its paint, a pixel written.
            const int px = pick(0, d.width - 1), py = pick(0, d.height - 1);
            const uint32_t v = static_cast<uint32_t>(rng());
            p.real[di]->SetPixel(px, py, v);
            p.model[di].at(px, py) = v;
          }
          p.Blt(di, x, y, w, h, sj, 0, 0, SRCPAINT);
        }
      } else if (kind <= 4) {
        // A run of narrow copies between two surfaces, mostly left to right
        // as the wave does them; a step back, a wider one, another source or
        // another operation now and then.
        const int di = pick(0, p.size() - 1);
        int si = pick(0, p.size() - 1);
        if (si == di && pick(0, 3) != 0) si = (di + 1) % p.size();
        const Model& d = p.model[di];
        int x = pick(-5, 5);
        const int n = pick(1, 320);
        for (int k = 0; k < n && x < d.width + 3; ++k) {
          const int w = pick(0, 9) == 0 ? pick(0, 20) : pick(1, 5);
          const int h = pick(0, 9) == 0 ? pick(-1, 3) : pick(1, d.height + 10);
          const RasterOp op = pick(0, 19) == 0 ? static_cast<RasterOp>(pick(1, 3)) : SRCCOPY;
          // Now and then from another source into the same destination.
          if (pick(0, 19) == 0) si = pick(0, p.size() - 1);
          p.Blt(di, x, pick(-8, d.height), w, h, si, x + pick(-2, 2), pick(-8, 8), op);
          x += w + (pick(0, 9) == 0 ? pick(-6, 2) : 0);
        }
      } else if (kind == 5) {
        // Any transfer at all.
        const int di = pick(0, p.size() - 1), si = pick(0, p.size() - 1);
        p.Blt(di, pick(-10, 40), pick(-10, 40), pick(-2, 50), pick(-2, 50), si, pick(-10, 40),
              pick(-10, 40), static_cast<RasterOp>(pick(0, 3)));
      } else if (kind == 6) {
        // Single pixels written through SetPixel and through Row().
        const int i = pick(0, p.size() - 1);
        Model& m = p.model[i];
        const int x = pick(0, m.width - 1), y = pick(0, m.height - 1);
        const uint32_t v = static_cast<uint32_t>(rng());
        if (pick(0, 1)) p.real[i]->SetPixel(x, y, v);
        else p.real[i]->Row(y)[x] = v;
        m.at(x, y) = v;
      } else if (kind == 7) {
        const int i = pick(0, p.size() - 1);
        Model& m = p.model[i];
        const int x = pick(0, m.width - 1), y = pick(0, m.height - 1);
        ASSERT_EQ(p.real[i]->Pixel(x, y), m.at(x, y)) << "seed " << seed << " step " << step;
      } else if (kind == 8) {
        const int i = pick(0, p.size() - 1);
        const Colour c = pick(0, 0xFFFFFF);
        SetBackColor(*p.real[i], c);
        for (uint32_t& v : p.model[i].px) v = static_cast<uint32_t>(c);
      } else if (kind == 9) {
        // A row read as it stands, without writing it.
        const int i = pick(0, p.size() - 1);
        Model& m = p.model[i];
        const int y = pick(0, m.height - 1);
        const uint32_t* row = p.real[i]->ReadRow(y);
        for (int x = 0; x < m.width; ++x)
          ASSERT_EQ(row[x], m.at(x, y)) << "seed " << seed << " step " << step << " x " << x;
      } else {
        const int i = pick(0, p.size() - 1);
        ASSERT_EQ(Storage(*p.real[i]), p.model[i].px) << "seed " << seed << " step " << step;
      }
    }
    for (int i = 0; i < p.size(); ++i)
      ASSERT_EQ(Storage(*p.real[i]), p.model[i].px) << "seed " << seed << " surface " << i;
  }
}

// Narrow strips into `dest`, as the wave draws them, and the same strips
// with every pixel read in between, which writes each at once.
void Strips(Surface& dest, const Surface& src, bool one_at_a_time) {
  for (int x = 0; x < dest.Width(); x += 4) {
    BitBlt(dest, x, (x / 4) % 5 - 2, 4, dest.Height(), src, x, 0, SRCCOPY);
    if (one_at_a_time) (void)dest.Pixel(0, 0);
  }
}

TEST(DeferredCopies, DrawingCallsSeeTheCopiesBeforeThem) {
  Surface src(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) src.SetPixel(x, y, 0x10000u * y + x + 1);
  static const Point tri[] = {{2, 2}, {30, 5}, {10, 25}};
  // Each drawing call right after the strips, against the same call after
  // strips that were written one at a time.
  const std::vector<void (*)(Surface&)> calls = {
      [](Surface& s) { DrawLine(s, 0, 0, 39, 29); },
      [](Surface& s) { s.fill_solid = true; Polygon(s, tri, 3); },
      [](Surface& s) { TextOutA(s, 3, 3, "AB", 2); },
      [](Surface& s) { SetBackColor(s, 0x123456); },
      [](Surface& s) { s.SetPixel(5, 5, 0xABCDEFu); },
  };
  for (size_t c = 0; c < calls.size(); ++c) {
    Surface a(40, 30), b(40, 30);
    for (Surface* s : {&a, &b}) {
      SetForeColor(*s, 0x00FF00);
      SetFillColor(*s, 0x0000FF);
      s->font = &FixedFont();
    }
    Strips(a, src, false);
    calls[c](a);
    Strips(b, src, true);
    calls[c](b);
    EXPECT_EQ(Storage(a), Storage(b)) << "call " << c;
  }
}

TEST(DeferredCopies, WrittenBeforeTheirSourceChangesOrGoes) {
  Surface q(64, 20), want(64, 20);
  {
    auto src = std::make_unique<Surface>(64, 20);
    SetBackColor(*src, 0x000077);
    Strips(q, *src, false);
    Strips(want, *src, true);
    // Writing the source afterwards changes nothing already copied.
    SetBackColor(*src, 0x990000);
    src->SetPixel(8, 8, 1);
    Strips(want, *src, true);
    Strips(q, *src, false);
    // Destroying the source writes what was copied from it first (the
    // sanitizer builds catch a read of freed pixels).
  }
  EXPECT_EQ(Storage(q), Storage(want));
  // Copies from q into another surface, then q itself copied onto: the first
  // copies keep what q held.
  Surface r(64, 20), r_want(64, 20), other(64, 20);
  SetBackColor(other, 0x00AA00);
  Strips(r, q, false);
  Strips(q, other, false);
  Strips(r_want, want, true);
  Strips(want, other, true);
  EXPECT_EQ(Storage(r), Storage(r_want));
  EXPECT_EQ(Storage(q), Storage(want));
}

TEST(DeferredCopies, AThreadsCopiesAreWrittenWhenItEnds) {
  Surface q(640, 48), src(640, 48), want(640, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 640; ++x) src.SetPixel(x, y, 1000u * y + x);
  std::thread t([&] { Strips(q, src, false); });
  t.join();
  Strips(want, src, true);
  EXPECT_EQ(Storage(q), Storage(want));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The frame's own order: the back buffer cleared, then the strips. The clear
// is held with the strips and written row by row under them; what is left
// must be what a clear, read back at once, and then the strips leave, padding
// included. A copy out of a surface whose clear is held sees it cleared.
TEST(DeferredCopies, AClearHeldWithTheStripsLeavesWhatItWouldAtOnce) {
  Surface src(50, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 50; ++x) src.SetPixel(x, y, 0x10000u * y + x + 1);
  for (Colour c : {0x000000, 0x00C0C0C0, 0x00123456}) {
    Surface q(50, 21), want(50, 21);
    SetBackColor(q, 0x777777);
    SetBackColor(want, 0x777777);
    SetBackColor(q, c);
    Strips(q, src, false);
    SetBackColor(want, c);
    (void)want.Pixel(0, 0);
    Strips(want, src, true);
    EXPECT_EQ(Storage(q), Storage(want)) << std::hex << c;

    // Cleared and at once used as a source.
    Surface out(50, 21), out_want(50, 21);
    SetBackColor(q, c);
    Strips(out, q, false);
    SetBackColor(want, c);
    Strips(out_want, want, true);
    EXPECT_EQ(Storage(out), Storage(out_want)) << std::hex << c;
  }
}

}  // namespace
}  // namespace tw
