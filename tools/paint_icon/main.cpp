// tarnwick-paint-icon --size N OUT.png
// tarnwick-paint-icon --size N,N,... OUT.ico
// Paints the program's icon from its own pictures: the embedded photograph,
// shrunk to a square, with the program's cursor and two thinned-out copies of
// it from the sprite bank trailing behind, as a moving pointer looks on the
// screen. Everything is composed on a 256 x 256 picture (the sprites drawn at
// four times their size) and then shrunk by area averaging to N x N, so the
// 64 pixel icon shows the sprites pixel for pixel.
// A .png holds one size; a Windows .ico holds every size given, each as a
// 32-bit bitmap, which every Windows version reads.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raster/surface.h"
#include "resources/photo.h"
#include "sprites/sprite_bank.h"
#include "tools/capture/image_out.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-paint-icon --size N OUT.png | --size N,N,... OUT.ico (N from 16 to 256)";
constexpr int kMaster = 256;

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

// Paints the 256 x 256 icon into `pic`.
void Compose(tw::Surface& pic) {
  tw::Surface photo(641, 481);
  tw::LoadPhoto(photo);
  // A square of sky over the skyline, the left half of the towers below it.
  constexpr int kCropX = 60, kCropY = 40, kCrop = 400;
  const Plane bg = Shrink(FromSurface(photo, kCropX, kCropY, kCrop, kCrop), kMaster);

  for (int y = 0; y < kMaster; ++y)
    for (int x = 0; x < kMaster; ++x) {
      const size_t i = static_cast<size_t>(y) * kMaster + x;
      const auto byte = [&](int ch) { return static_cast<uint32_t>(bg.c[ch][i] + 0.5) & 0xFF; };
      pic.SetPixel(x, y, byte(0) | byte(1) << 8 | byte(2) << 16);
    }

  tw::SpriteBank bank;
  tw::InitDif(bank);
  tw::InitCur(bank);
  // The cursor has come from the top left: the farthest copy is the
  // thinnest, the cursor itself is drawn last, on top.
  constexpr int kScale = kMaster / 64;
  constexpr int kTipX = 28 * kScale, kTipY = 21 * kScale, kStepX = -7 * kScale,
                kStepY = -5 * kScale;
  const int slots[] = {21, 15, 9};  // 9 + L keeps 16 - L of every 16 pixels
  for (int k = 0; k < 3; ++k) {
    const int back = 2 - k;
    Stamp(pic, bank, slots[k], kTipX + back * kStepX, kTipY + back * kStepY, kScale);
  }
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

using Icons = std::vector<std::unique_ptr<tw::Surface>>;

// An icon image as a 32-bit bitmap: the header with twice the height (colour
// rows and mask rows), the colour rows bottom up in blue, green, red, alpha,
// then the AND mask, all 0: every pixel is opaque.
std::vector<uint8_t> IconBitmap(const tw::Surface& icon) {
  const int n = icon.Width();
  const uint32_t mask_stride = static_cast<uint32_t>((n + 31) / 32 * 4);
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(n));
  Put32(out, static_cast<uint32_t>(2 * n));
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, 0);   // no compression
  Put32(out, static_cast<uint32_t>(n * n * 4) + mask_stride * n);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; ++x) {
      const uint32_t v = icon.Pixel(x, y);  // 0x00BBGGRR
      out.push_back(static_cast<uint8_t>(v >> 16));
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(0xFF);
    }
  out.resize(out.size() + mask_stride * n, 0);
  return out;
}

// The icon file: its header, one directory entry per image, the images.
std::vector<uint8_t> IconFile(const Icons& icons) {
  std::vector<std::vector<uint8_t>> images;
  for (const auto& icon : icons) images.push_back(IconBitmap(*icon));
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, static_cast<uint32_t>(icons.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * icons.size());
  for (size_t i = 0; i < icons.size(); ++i) {
    const int n = icons[i]->Width();
    out.push_back(static_cast<uint8_t>(n & 0xFF));  // 256 is written 0
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(0);  // not a palette image
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::unique_ptr<tw::Surface> Paint(const tw::Surface& master, int size) {
  const Plane small = Shrink(FromSurface(master, 0, 0, kMaster, kMaster), size);
  auto icon = std::make_unique<tw::Surface>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      const auto byte = [&](int ch) { return static_cast<uint32_t>(small.c[ch][i] + 0.5) & 0xFF; };
      icon->SetPixel(x, y, byte(0) | byte(1) << 8 | byte(2) << 16);
    }
  return icon;
}

bool ParseSizes(const std::string& text, std::vector<int>* sizes) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    int n = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + end, n);
    if (r.ec != std::errc() || r.ptr != text.data() + end || n < 16 || n > kMaster) return false;
    for (int s : *sizes)
      if (s == n) return false;
    sizes->push_back(n);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size") {
      if (i + 1 >= argc) return Usage("--size needs a value");
      if (!sizes.empty()) return Usage("one --size only");
      if (!ParseSizes(argv[++i], &sizes))
        return Usage("--size takes different whole numbers from 16 to 256, comma-separated");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      if (!out.empty()) return Usage("one output file only");
      out = arg;
    }
  }
  if (sizes.empty()) return Usage("no --size");
  if (out.empty()) return Usage("no output file");
  const bool ico = EndsWith(out, ".ico");
  if (!ico && !EndsWith(out, ".png")) return Usage("the output file is a .png or a .ico");
  if (!ico && sizes.size() != 1) return Usage("a .png holds one size");

  tw::Surface master(kMaster, kMaster);
  Compose(master);
  Icons icons;
  for (int n : sizes) icons.push_back(Paint(master, n));

  std::string error;
  const bool ok = ico ? [&] { return capture::WriteBytes(out, IconFile(icons), &error); }()
                      : capture::WriteImage(out, *icons[0], 0, 0, sizes[0], sizes[0],
                                            capture::ImageFormat::kPng, &error);
  if (!ok) {
    std::fprintf(stderr, "tarnwick-paint-icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
