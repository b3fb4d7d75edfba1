// tarnwick-paint-icon --size N OUT.png
// Paints the program's icon from its own pictures: the embedded photograph,
// shrunk to a square, with the program's cursor and two thinned-out copies of
// it from the sprite bank trailing behind, as a moving pointer looks on the
// screen. Everything is composed on a 128 x 128 picture (the sprites drawn at
// twice their size) and then shrunk by area averaging to N x N, so the 64
// pixel icon shows the sprites pixel for pixel.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/surface.h"
#include "sprites/sprite_bank.h"
#include "tools/capture/image_out.h"

namespace {

constexpr const char* kUsage = "usage: tarnwick-paint-icon --size N OUT.png (N from 16 to 128)";
constexpr int kMaster = 128;

int Usage(const std::string& why) {
  std::fprintf(stderr, "%s (%s)\n", kUsage, why.c_str());
  return 2;
}

// An RGB picture as three float planes, for averaging without rounding
// between steps.
struct Plane {
  int w = 0, h = 0;
  std::vector<double> c[3];
  Plane(int width, int height) : w(width), h(height) {
    for (auto& ch : c) ch.assign(static_cast<size_t>(w) * h, 0.0);
  }
};

Plane FromSurface(const tw::Surface& s, int x0, int y0, int w, int h) {
  Plane p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = s.Pixel(x0 + x, y0 + y);  // 0x00BBGGRR
      const size_t i = static_cast<size_t>(y) * w + x;
      p.c[0][i] = v & 0xFF;
      p.c[1][i] = v >> 8 & 0xFF;
      p.c[2][i] = v >> 16 & 0xFF;
    }
  return p;
}

// Area-averaging resize to n x n: each output pixel is the mean of the source
// area it covers, partly covered source pixels weighted by their share.
Plane Shrink(const Plane& src, int n) {
  // Rows first, then columns; both passes are the same one-dimensional rule.
  const auto weights = [](int from, int to) {
    // For output index o: list of (source index, weight), weights summing to 1.
    std::vector<std::vector<std::pair<int, double>>> w(to);
    const double f = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
      const double a = o * f, b = (o + 1) * f;
      for (int s = static_cast<int>(a); s < from && s < b; ++s) {
        const double lo = s > a ? s : a, hi = s + 1 < b ? s + 1 : b;
        if (hi > lo) w[o].push_back({s, (hi - lo) / f});
      }
    }
    return w;
  };
  const auto wx = weights(src.w, n), wy = weights(src.h, n);
  Plane mid(n, src.h), out(n, n);
  for (int ch = 0; ch < 3; ++ch) {
    for (int y = 0; y < src.h; ++y)
      for (int x = 0; x < n; ++x) {
        double sum = 0;
        for (const auto& [s, wt] : wx[x]) sum += src.c[ch][static_cast<size_t>(y) * src.w + s] * wt;
        mid.c[ch][static_cast<size_t>(y) * n + x] = sum;
      }
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double sum = 0;
        for (const auto& [s, wt] : wy[y]) sum += mid.c[ch][static_cast<size_t>(s) * n + x] * wt;
        out.c[ch][static_cast<size_t>(y) * n + x] = sum;
      }
  }
  return out;
}

// Stamps sprite `slot` with its tip at (x, y), each sprite pixel covering
// `scale` x `scale` picture pixels: the mask with AND, then the paint with OR,
// as the program stamps it.
void Stamp(tw::Surface& pic, const tw::SpriteBank& bank, int slot, int x, int y, int scale) {
  const tw::Surface& mask = bank.DA(slot);
  const tw::Surface& paint = bank.DP(slot);
  for (int sy = 0; sy < 40; ++sy)
    for (int sx = 0; sx < 40; ++sx)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const int px = x + sx * scale + dx, py = y + sy * scale + dy;
          if (!pic.Contains(px, py)) continue;
          const uint32_t d = (pic.Pixel(px, py) & mask.Pixel(sx, sy)) | paint.Pixel(sx, sy);
          pic.SetPixel(px, py, d);
        }
}

// Paints the 128 x 128 icon into `pic`.
void Compose(tw::Surface& pic) {
  tw::Surface photo(641, 481);
  tw::LoadPhoto(photo);
  // A square of sky over the skyline, the left half of the towers below it.
  constexpr int kCropX = 60, kCropY = 40, kCrop = 400;
  const Plane bg = Shrink(FromSurface(photo, kCropX, kCropY, kCrop, kCrop), kMaster);

  for (int y = 0; y < kMaster; ++y)
    for (int x = 0; x < kMaster; ++x) {
      const size_t i = static_cast<size_t>(y) * kMaster + x;
      const auto byte = [&](int ch) {
        return static_cast<uint32_t>(bg.c[ch][i] + 0.5) & 0xFF;
      };
      pic.SetPixel(x, y, byte(0) | byte(1) << 8 | byte(2) << 16);
    }

  tw::SpriteBank bank;
  tw::InitDif(bank);
  tw::InitCur(bank);
  // The cursor has come from the top left: the farthest copy is the
  // thinnest, the cursor itself is drawn last, on top.
  constexpr int kTipX = 56, kTipY = 42, kStepX = -14, kStepY = -10;
  const int slots[] = {21, 15, 9};  // 9 + L keeps 16 - L of every 16 pixels
  for (int k = 0; k < 3; ++k) {
    const int back = 2 - k;
    Stamp(pic, bank, slots[k], kTipX + back * kStepX, kTipY + back * kStepY, 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size") {
      if (i + 1 >= argc) return Usage("--size needs a value");
      const std::string v = argv[++i];
      const auto r = std::from_chars(v.data(), v.data() + v.size(), size);
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || size < 16 || size > kMaster)
        return Usage("--size is a whole number from 16 to 128");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      if (!out.empty()) return Usage("one output file only");
      out = arg;
    }
  }
  if (size == 0) return Usage("no --size");
  if (out.empty()) return Usage("no output file");

  tw::Surface master(kMaster, kMaster);
  Compose(master);
  const Plane small = Shrink(FromSurface(master, 0, 0, kMaster, kMaster), size);
  tw::Surface icon(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      const auto byte = [&](int ch) {
        return static_cast<uint32_t>(small.c[ch][i] + 0.5) & 0xFF;
      };
      icon.SetPixel(x, y, byte(0) | byte(1) << 8 | byte(2) << 16);
    }
  std::string error;
  if (!capture::WriteImage(out, icon, 0, 0, size, size, capture::ImageFormat::kPng, &error)) {
    std::fprintf(stderr, "tarnwick-paint-icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
