// One frame four ways, in the same run: `frame` is the frame as the loop
// composes it (clear, wave, an 18-stamp trail, the fps text, the 640 x 480
// present copy into a window-sized buffer); `bound` is the memory traffic
// such a frame cannot avoid (memset of the back buffer, one 640 x 480 memcpy
// for the strips, the stamps as plain AND/OR loops, one 640 x 480 memcpy for
// the present); `pixman` and `sdl` compose the same frame with libpixman-1
// and with SDL2's blitter, the two libraries one would reach for instead of
// the surface layer. main.cpp prints frame/bound, frame/pixman and frame/sdl
// from the medians of the repetitions.
#include <SDL2/SDL.h>
#include <pixman.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/buffer.h"
#include "bench/ratio.h"
#include "bench/scene.h"
#include "helpers/mainm.h"
#include "raster/font.h"
#include "raster/surface.h"
#include "render/frame.h"
#include "render/frame_rows.h"
#include "render/trail.h"
#include "render/wave.h"
#include "sprites/sprite_bank.h"
#include "window/form1.h"

namespace {

constexpr int kQW = 641, kQH = 481;  // the back buffer
constexpr int kWinW = 640, kWinH = 480;
// Pointer and previous position 50 pixels apart: a trail of 18 stamps.
constexpr tw::Point kMouse{100, 100}, kTrail1{130, 140};
constexpr int16_t kNoBlur = 0;

// What every variant draws from: the photograph, the sprite bank, and the
// trail's stamps (the same every frame, since the pointer stands still).
struct Scene : tw::bench::FrameScene {
  std::vector<tw::TrailStamp> stamps;
  Scene() {
    s.MousePos = kMouse;
    s.Trail[1] = kTrail1;
    tw::ForEachVisibleTrailStamp(kMouse, kTrail1, kNoBlur, kQW, kQH,
                                 [&](const tw::TrailStamp& t) { stamps.push_back(t); });
  }
  void Text() {
    std::array<char, 16> text;
    tw::PrintAt(Q, tw::kFpsTextAt.x, tw::kFpsTextAt.y, tw::FpsText(s.Fps, text));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// A strip of the wave clipped to both pictures, as BitBlt clips it: pixman_blt
// wants rectangles inside both.
struct Strip {
  int x, dy, sy, h;
};
bool ClipStrip(int32_t i, int32_t phase, Strip* st) {
  const int x = tw::kWaveStripWidth * i;
  int dy = tw::WaveOffset(i, phase), sy = 0, h = tw::kWaveStripHeight;
  if (dy < 0) {
    sy = -dy;
    h += dy;
    dy = 0;
  }
  if (dy + h > kQH) h = kQH - dy;
  if (x + tw::kWaveStripWidth > kQW || h <= 0) return false;
  *st = {x, dy, sy, h};
  return true;
}

// --- pixman ------------------------------------------------------------------

struct PixmanFrame {
  Scene& sc;
  pixman_image_t* q = nullptr;
  std::vector<pixman_image_t*> sprites;  // slot -> alpha-keyed cursor
  explicit PixmanFrame(Scene& scene) : sc(scene) {
    q = pixman_image_create_bits(PIXMAN_x8b8g8r8, kQW, kQH, sc.Q.Row(0), sc.Q.Pitch() * 4);
    sprites.resize(static_cast<size_t>(sc.bank.DA.UpperIndex()) + 1, nullptr);
    for (const tw::TrailStamp& t : sc.stamps) {
      if (sprites[t.slot] != nullptr) continue;
      // Opaque where the mask clears the pixel, in the paint's colour;
      // transparent where the mask keeps it.
      pixman_image_t* img =
          pixman_image_create_bits(PIXMAN_a8b8g8r8, tw::kStampSize, tw::kStampSize, nullptr, 0);
      auto* bits = pixman_image_get_data(img);
      const int stride = pixman_image_get_stride(img) / 4;
      for (int y = 0; y < tw::kStampSize; ++y)
        for (int x = 0; x < tw::kStampSize; ++x) {
          const bool opaque = (sc.bank.DA(t.slot).Pixel(x, y) & 0xFFFFFFu) == 0;
          bits[y * stride + x] = opaque ? 0xFF000000u | sc.bank.DP(t.slot).Pixel(x, y) : 0u;
        }
      sprites[t.slot] = img;
    }
  }
  ~PixmanFrame() {
    for (pixman_image_t* i : sprites)
      if (i) pixman_image_unref(i);
    pixman_image_unref(q);
  }
  void Wave(int32_t phase) {
    auto* qb = reinterpret_cast<uint32_t*>(sc.Q.Row(0));
    auto* wb = const_cast<uint32_t*>(sc.W.Row(0));
    pixman_fill(qb, sc.Q.Pitch(), 32, 0, 0, kQW, kQH, 0);
    for (int32_t i = 0; i < tw::kWaveStrips; ++i) {
      Strip st;
      if (!ClipStrip(i, phase, &st)) continue;
      pixman_blt(wb, qb, sc.W.Pitch(), sc.Q.Pitch(), 32, 32, st.x, st.sy, st.x, st.dy,
                 tw::kWaveStripWidth, st.h);
    }
  }
  void Frame(int32_t phase) {
    Wave(phase);
    for (const tw::TrailStamp& t : sc.stamps)
      pixman_image_composite32(PIXMAN_OP_OVER, sprites[t.slot], nullptr, q, 0, 0, 0, 0, t.pos.x,
                               t.pos.y, tw::kStampSize, tw::kStampSize);
    sc.Text();
    pixman_blt(reinterpret_cast<uint32_t*>(sc.Q.Row(0)), sc.window.Row(0), sc.Q.Pitch(),
               sc.window.Pitch(), 32, 32, 0, 0, 0, 0, kWinW, kWinH);
  }
};

// --- SDL2 --------------------------------------------------------------------

SDL_Surface* Wrap(tw::Surface& s) {
  return SDL_CreateRGBSurfaceWithFormatFrom(s.Row(0), s.Width(), s.Height(), 32, s.Pitch() * 4,
                                            SDL_PIXELFORMAT_XBGR8888);
}

struct SdlFrame {
  static constexpr uint32_t kKey = 0x00FF00FFu;  // no cursor pixel has it
  Scene& sc;
  SDL_Surface* q;
  SDL_Surface* w;
  SDL_Surface* win;
  std::vector<SDL_Surface*> sprites;  // slot -> colour-keyed cursor
  explicit SdlFrame(Scene& scene) : sc(scene), q(Wrap(sc.Q)), w(Wrap(sc.W)), win(Wrap(sc.window)) {
    sprites.resize(static_cast<size_t>(sc.bank.DA.UpperIndex()) + 1, nullptr);
    for (const tw::TrailStamp& t : sc.stamps) {
      if (sprites[t.slot] != nullptr) continue;
      SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, tw::kStampSize, tw::kStampSize, 32,
                                                        SDL_PIXELFORMAT_XBGR8888);
      for (int y = 0; y < tw::kStampSize; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(img->pixels) + y * img->pitch);
        for (int x = 0; x < tw::kStampSize; ++x) {
          const bool opaque = (sc.bank.DA(t.slot).Pixel(x, y) & 0xFFFFFFu) == 0;
          row[x] = opaque ? sc.bank.DP(t.slot).Pixel(x, y) : kKey;
        }
      }
      SDL_SetColorKey(img, SDL_TRUE, kKey);
      sprites[t.slot] = img;
    }
  }
  ~SdlFrame() {
    for (SDL_Surface* i : sprites)
      if (i) SDL_FreeSurface(i);
    SDL_FreeSurface(q);
    SDL_FreeSurface(w);
    SDL_FreeSurface(win);
  }
  void Wave(int32_t phase) {
    SDL_FillRect(q, nullptr, 0);
    for (int32_t i = 0; i < tw::kWaveStrips; ++i) {
      const int x = tw::kWaveStripWidth * i;
      SDL_Rect src{x, 0, tw::kWaveStripWidth, tw::kWaveStripHeight};
      SDL_Rect dst{x, tw::WaveOffset(i, phase), 0, 0};
      SDL_BlitSurface(w, &src, q, &dst);
    }
  }
  void Frame(int32_t phase) {
    Wave(phase);
    for (const tw::TrailStamp& t : sc.stamps) {
      SDL_Rect dst{t.pos.x, t.pos.y, 0, 0};
      SDL_BlitSurface(sprites[t.slot], nullptr, q, &dst);
    }
    sc.Text();
    SDL_Rect src{0, 0, kWinW, kWinH};
    SDL_BlitSurface(q, &src, win, nullptr);
  }
};

}  // namespace

// The strips must come out as ours do, or the comparison means nothing.
void tw::bench::CheckStrips() {
  Scene& sc = TheScene();
  tw::Surface ours(kQW, kQH);
  PixmanFrame px(sc);
  SdlFrame sd(sc);
  for (int32_t phase : {0, 1, 7, 45, 90, 359, 1000, -3}) {
    tw::SetBackColor(ours, 0);
    tw::DrawWave(ours, sc.W, phase);
    for (int k = 0; k < 2; ++k) {
      if (k == 0)
        px.Wave(phase);
      else
        sd.Wave(phase);
      for (int y = 0; y < kQH; ++y)
        if (std::memcmp(ours.Row(y), sc.Q.Row(y), kQW * 4) != 0) {
          std::fprintf(stderr, "tarnwick-bench: %s strips differ from ours at phase %d, row %d\n",
                       k == 0 ? "pixman" : "SDL2", static_cast<int>(phase), y);
          std::exit(1);
        }
    }
  }
}
namespace {

// --- the four benchmarks -----------------------------------------------------

void BM_frame(benchmark::State& state) {
  Scene& sc = TheScene();
  const tw::FrameParts parts{sc.Q, sc.W, sc.bank, kNoBlur};
  for (auto _ : state) {
    tw::ComposeFrame(parts, sc.s);
    tw::BitBlt(sc.window, 0, 0, kWinW, kWinH, sc.Q, 0, 0, tw::SRCCOPY);
    benchmark::DoNotOptimize(sc.window.Row(0));
    benchmark::ClobberMemory();
    ++sc.s.Phase;
  }
}

void BM_bound(benchmark::State& state) {
  const Scene& sc = TheScene();
  constexpr size_t kQ = size_t{kQW} * kQH, kWin = size_t{kWinW} * kWinH;
  constexpr int kS = tw::kSpriteSize;
  tw::bench::Buffer q(kQ * 4), w(kWin * 4), win(kWin * 4), da(kS * kS * 4), dp(kS * kS * 4);
  for (auto _ : state) {
    std::memset(q.px(), 0, kQ * 4);
    std::memcpy(q.px(), w.px(), kWin * 4);
    for (const tw::TrailStamp& t : sc.stamps) {
      const int x0 = t.pos.x < 0 ? 0 : t.pos.x, y0 = t.pos.y < 0 ? 0 : t.pos.y;
      for (int y = 0; y < tw::kStampSize; ++y) {
        uint32_t* __restrict d = q.px() + size_t(y0 + y) * kQW + x0;
        const uint32_t* __restrict a = da.px() + y * kS;
        for (int x = 0; x < tw::kStampSize; ++x) d[x] &= a[x];
      }
      for (int y = 0; y < tw::kStampSize; ++y) {
        uint32_t* __restrict d = q.px() + size_t(y0 + y) * kQW + x0;
        const uint32_t* __restrict b = dp.px() + y * kS;
        for (int x = 0; x < tw::kStampSize; ++x) d[x] |= b[x];
      }
    }
    std::memcpy(win.px(), q.px(), kWin * 4);
    benchmark::DoNotOptimize(win.px());
    benchmark::ClobberMemory();
  }
}

// A peer library's frame, with Phase advancing.
template <class Frame>
void RunPeer(benchmark::State& state) {
  Scene& sc = TheScene();
  Frame f(sc);
  int32_t phase = 0;
  for (auto _ : state) {
    f.Frame(phase++);
    benchmark::DoNotOptimize(sc.window.Row(0));
    benchmark::ClobberMemory();
  }
}
void BM_pixman(benchmark::State& state) { RunPeer<PixmanFrame>(state); }
void BM_sdl(benchmark::State& state) { RunPeer<SdlFrame>(state); }

BENCHMARK(BM_frame)->Name("frame");
BENCHMARK(BM_bound)->Name("bound");
BENCHMARK(BM_pixman)->Name("pixman");
BENCHMARK(BM_sdl)->Name("sdl");

}  // namespace
