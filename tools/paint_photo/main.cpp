// tarnwick-paint-photo: paints the background photograph, a waterfront city
// skyline in hazy afternoon light, and writes it as a progressive JPEG.
//
//   tarnwick-paint-photo [--quality Q] [--seed N] [--ppm FILE] OUT.jpg
//
// The scene, back to front: a hazy sky with a veiled sun to the right, two
// ranges of wooded hills fading into the haze, three rows of buildings
// (farther rows paler), a tree-lined quay, and water across the bottom sixth
// that mirrors it all through ripples, with the sun's glitter on it. It is
// rendered at three times the size and averaged down, so edges are smooth.
// Everything comes from one seeded generator: the same seed gives the same
// picture, byte for byte. resources/photo.jpg was made with the defaults.

// jpeglib.h uses FILE and size_t without declaring them.
#include <stdio.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kS = 3;                 // samples per pixel along each axis
constexpr double kWaterline = 400.0;  // water covers rows 400 to 479
constexpr double kSunX = 468.0;
constexpr double kSunY = 118.0;

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(const Rgb& a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb Mix(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }
double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
Rgb Hex(uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// --- Seeded randomness: a splitmix64 stream and a hashed value noise. -----

struct Rng {
  uint64_t s;
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Uniform() * (hi - lo + 1)); }
};

uint64_t g_seed = 1;

double Hash(int64_t x, int64_t y, uint64_t salt) {
  uint64_t h = g_seed * 0x9E3779B97F4A7C15ull ^ salt * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint64_t>(x) * 0x165667B19E3779F9ull;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  h ^= static_cast<uint64_t>(y) * 0x27D4EB2F165667C5ull;
  h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double Noise(double x, double y, uint64_t salt) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Hash(ix, iy, salt), b = Hash(ix + 1, iy, salt);
  const double c = Hash(ix, iy + 1, salt), d = Hash(ix + 1, iy + 1, salt);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double Fbm(double x, double y, uint64_t salt, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, salt + i);
    norm += amp;
    amp *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

// --- The scene above the water. -------------------------------------------

// Colour of the air between the viewer and something at row y: warm and
// bright towards the veiled sun and the horizon.
Rgb HazeColour(double x, double y) {
  const Rgb base = Hex(0xD8D4C8);
  const Rgb warm = Hex(0xF0E2C4);
  const double sun = std::exp(-std::fabs(x - kSunX) / 210.0) * Smooth(120, 340, y);
  return Mix(base, warm, 0.55 * sun);
}

Rgb Sky(double x, double y) {
  const double t = Clamp01(y / 330.0);
  const Rgb top = Hex(0x7F99B4);
  const Rgb mid = Hex(0xB3BFC6);
  const Rgb low = Hex(0xDCD7CA);
  Rgb c = t < 0.45 ? Mix(top, mid, Smooth(0, 0.45, t)) : Mix(mid, low, Smooth(0.45, 1, t));
  // Long thin bands of high cloud, brighter near the sun.
  const double n = Fbm(x / 230.0, y / 26.0, 101, 5);
  const double band = Smooth(0.48, 0.78, n) * (1 - 0.6 * t);
  c = Mix(c, Hex(0xE9E6DD), 0.42 * band);
  const double m = Fbm(x / 90.0, y / 14.0, 131, 4);
  c = Mix(c, Hex(0xA6B1BC), 0.18 * Smooth(0.55, 0.8, m) * (1 - t));
  // The sun, veiled: a soft disc in a wide glow.
  const double d = std::hypot(x - kSunX, (y - kSunY) * 1.05);
  const double glow = 0.50 * std::exp(-d / 38.0) + 0.32 * std::exp(-d / 150.0);
  c = Mix(c, Hex(0xFFF3DC), Clamp01(glow));
  c = Mix(c, Hex(0xFFFCF2), 0.9 * (1 - Smooth(7.5, 11.0, d)));
  return c;
}

// One range of wooded hills: the ridge height and the canopy's shading.
struct Hills {
  double base, amp, scale, bump, bump_scale;
  double haze, mist;
  uint64_t salt;
  Rgb green;
  // Extra lift of the ridge: a broad hump centred at hump_x.
  double hump_x, hump_w, hump_h;

  double Ridge(double x) const {
    const double g = Fbm(x / scale, 0.5, salt, 5);
    const double hump = hump_h * std::exp(-((x - hump_x) / hump_w) * ((x - hump_x) / hump_w));
    const double canopy = bump * (Noise(x / bump_scale, 3.5, salt + 40) - 0.5) +
                          0.5 * bump * (Noise(x / (bump_scale * 0.45), 7.5, salt + 41) - 0.5);
    return base - amp * g - hump + canopy;
  }
  Rgb Colour(double x, double y, double ridge) const {
    // Crowns of trees: clumps lit from the sun's side, dark gaps between.
    const double n = Fbm(x / 3.2, y / 2.6, salt + 7, 3);
    const double lit =
        Noise((x - 1.2) / 3.2, y / 2.6, salt + 7) - Noise(x / 3.2, y / 2.6, salt + 7);
    const double patch = Fbm(x / 40.0, y / 20.0, salt + 9, 3);
    Rgb c = green * (0.72 + 0.55 * n + 0.6 * lit);
    c = Mix(c, green * Hex(0xC8B890) * 1.3, 0.35 * Smooth(0.55, 0.75, patch));
    // Lower slopes sink into the mist over the water.
    const double depth = Smooth(ridge, ridge + 90, y);
    const double h = Clamp01(haze + mist * depth);
    return Mix(c, HazeColour(x, y), h);
  }
};

struct Box {
  double x0, x1;  // front face
  double side;    // width of the sunlit right-hand face
  double top;
  double roof;  // height of a pyramid roof above top (0: flat)
};

enum class Facade { kPunched, kRibbon, kCurtain, kStrips };

struct Building {
  std::vector<Box> boxes;
  Facade facade;
  Rgb wall, glass;
  double floor_h, bay_w;
  int layer;
  double haze;
  double tone;  // overall brightness of its materials
  uint64_t salt;
  double spire_x = -1, spire_top = 0;
};

Rgb FacadeColour(const Building& b, const Box& box, double x, double y, bool side) {
  // Position in the face: u across, v down from the top.
  const double face_w = side ? box.side : box.x1 - box.x0;
  const double u = side ? (x - box.x1) * (box.x1 - box.x0) / std::max(box.side, 0.5) : x - box.x0;
  const double v = y - box.top;
  const double bay = b.bay_w;
  const double fu = u / bay - std::floor(u / bay);
  const double fv = v / b.floor_h - std::floor(v / b.floor_h);
  const int64_t col = static_cast<int64_t>(std::floor(u / bay));
  const int64_t row = static_cast<int64_t>(std::floor(v / b.floor_h));
  (void)face_w;

  double window = 0;
  switch (b.facade) {
    case Facade::kPunched: window = (fu > 0.25 && fu < 0.8 && fv > 0.3 && fv < 0.85) ? 1 : 0; break;
    case Facade::kRibbon: window = (fv > 0.35 && fv < 0.85) ? (fu > 0.06 ? 1 : 0.3) : 0; break;
    case Facade::kCurtain: window = (fu > 0.1 && fv > 0.12) ? 1 : 0.25; break;
    case Facade::kStrips: window = (fu > 0.35 && fu < 0.85) ? (fv > 0.1 ? 1 : 0.5) : 0; break;
  }
  // Glass reflects the bright sky more towards the top of the building and
  // varies from pane to pane.
  const double pane = Hash(col, row, b.salt);
  Rgb glass = b.glass * (0.85 + 0.3 * pane);
  glass = Mix(glass, Hex(0xC9CED0), 0.25 * Smooth(150, -50, v) + 0.15 * Smooth(0.85, 1.0, pane));
  if (pane < 0.035 && b.facade != Facade::kCurtain) glass = Hex(0xE8C98A);  // a lit room
  const double grime = Fbm(x / 9.0, y / 30.0, b.salt + 3, 2);
  Rgb wall = b.wall * (0.9 + 0.18 * grime);
  Rgb c = Mix(wall, glass, window);
  // Light: the front faces the viewer, away from the sun; the right-hand
  // faces take the sunlight. Streets and lower floors lie in deeper shade.
  double light = (side ? 1.2 : 0.8) * b.tone;
  light *= 0.82 + 0.18 * Smooth(kWaterline, box.top, y);
  if (side && u > (box.x1 - box.x0) - 0.7) light *= 0.9;  // the far edge
  if (!side && x - box.x0 < 0.6) light *= 1.06;           // a catch of light
  c = c * light;
  if (v < 0.8) c = Mix(c, Hex(0xEDE8DC), 0.35);  // parapet edge
  return c;
}

bool InBox(const Box& b, double x, double y) {
  if (x < b.x0 || x >= b.x1 + b.side) return false;
  if (y >= b.top) return true;
  if (b.roof <= 0) return false;
  const double cx = (b.x0 + b.x1 + b.side) / 2, half = (b.x1 + b.side - b.x0) / 2;
  return y >= b.top - b.roof * (1 - std::fabs(x - cx) / half);
}

// Builds one row of buildings along the shore. Farther rows are narrower,
// paler and denser; the tallest towers stand in the centre and a little left.
std::vector<Building> MakeRow(Rng& rng, int layer) {
  static const uint32_t walls[] = {0xBDB5A6, 0xD3CEC2, 0xA49C90, 0x9A6E5C, 0xE1DFD8,
                                   0xC4B08E, 0x8E959A, 0xB9A58A, 0xCFC6B5};
  static const uint32_t glasses[] = {0x5D7388, 0x43505E, 0x6E8797, 0x557A7C, 0x7A8796, 0x3D4A52};
  std::vector<Building> row;
  const double scale = layer == 0 ? 0.7 : (layer == 1 ? 0.85 : 1.0);
  double x = rng.Range(-30, -5);
  while (x < kW + 20) {
    Building b;
    b.layer = layer;
    b.salt = rng.Next();
    const double w = rng.Range(16, 44) * scale;
    const double side = rng.Range(2.0, 6.5) * scale;
    const double cx = x + w / 2;
    const double env = 0.75 * std::exp(-std::pow((cx - 300) / 150, 2)) +
                       0.35 * std::exp(-std::pow((cx - 560) / 80, 2)) +
                       0.2 * std::exp(-std::pow((cx - 80) / 90, 2));
    double height;
    if (layer == 0)
      height = rng.Range(40, 80) + env * rng.Range(40, 130);
    else if (layer == 1)
      height = rng.Range(30, 60) + env * rng.Range(50, 200);
    else
      height = rng.Range(18, 40) + env * rng.Range(10, 90);
    if (layer == 1 && env > 0.5 && rng.Uniform() < 0.25) height += rng.Range(30, 60);
    const double top = kWaterline - 6 - height;
    b.facade = static_cast<Facade>(rng.Int(0, 3));
    b.wall = Hex(walls[rng.Int(0, 8)]);
    b.glass = Hex(glasses[rng.Int(0, 5)]);
    if (b.facade == Facade::kCurtain && rng.Uniform() < 0.5) b.wall = b.glass * 1.1;
    b.floor_h = (layer == 0 ? 2.6 : (layer == 1 ? 3.2 : 4.0)) * rng.Range(0.9, 1.15);
    b.bay_w = (layer == 0 ? 2.6 : (layer == 1 ? 3.3 : 4.2)) * rng.Range(0.85, 1.3);
    b.haze = layer == 0 ? 0.58 : (layer == 1 ? 0.36 : 0.15);
    b.tone = rng.Range(0.78, 1.08) - 0.06 * layer;
    b.boxes.push_back({x, x + w, side, top, 0});
    const double style = rng.Uniform();
    if (height > 120 && style < 0.45) {
      // Setbacks: narrower stages on top.
      double bx0 = x, bx1 = x + w, btop = top;
      const int stages = rng.Int(1, 2);
      for (int s = 0; s < stages; ++s) {
        const double inset = (bx1 - bx0) * rng.Range(0.12, 0.22);
        bx0 += inset;
        bx1 -= inset;
        const double h = rng.Range(12, 30) * scale;
        b.boxes.push_back({bx0, bx1, side * 0.8, btop - h, 0});
        btop -= h;
      }
      if (rng.Uniform() < 0.6) {
        b.spire_x = (bx0 + bx1) / 2;
        b.spire_top = btop - rng.Range(14, 34);
      }
    } else if (style < 0.6 && w < 34) {
      b.boxes.back().roof = rng.Range(5, 14) * scale;
    } else if (style < 0.85) {
      // A plant room on the roof.
      const double px0 = x + w * rng.Range(0.15, 0.45);
      const double pw = w * rng.Range(0.25, 0.4);
      b.boxes.push_back({px0, px0 + pw, side * 0.6, top - rng.Range(2.5, 6), 0});
    }
    row.push_back(b);
    const double gap =
        layer == 0 ? rng.Range(-6, 4) : (layer == 1 ? rng.Range(-4, 12) : rng.Range(2, 34));
    x += w + side + gap * scale;
  }
  return row;
}

struct Canvas {
  int w, h;
  std::vector<Rgb> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_) {}
  Rgb& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  Rgb Sample(double x, double y) const {  // bilinear, clamped at the edges
    x = std::clamp(x, 0.0, w - 1.001);
    y = std::clamp(y, 0.0, h - 1.001);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double tx = x - ix, ty = y - iy;
    const Rgb* r0 = &px[static_cast<size_t>(iy) * w + ix];
    const Rgb* r1 = r0 + w;
    return Mix(Mix(r0[0], r0[1], tx), Mix(r1[0], r1[1], tx), ty);
  }
};

// Runs f(x, y) for every sample inside [x0, x1) x [y0, y1) of picture
// space, with (x, y) the sample's position in picture pixels.
template <typename F>
void ForSamples(Canvas& c, double x0, double y0, double x1, double y1, F f) {
  const int sx0 = std::max(0, static_cast<int>(std::floor(x0 * kS)));
  const int sy0 = std::max(0, static_cast<int>(std::floor(y0 * kS)));
  const int sx1 = std::min(c.w, static_cast<int>(std::ceil(x1 * kS)));
  const int sy1 = std::min(c.h, static_cast<int>(std::ceil(y1 * kS)));
  for (int sy = sy0; sy < sy1; ++sy)
    for (int sx = sx0; sx < sx1; ++sx) f(sx, sy, (sx + 0.5) / kS, (sy + 0.5) / kS);
}

void PaintLand(Canvas& c, Rng& rng) {
  const int land_rows = static_cast<int>(kWaterline) * kS;
  ForSamples(c, 0, 0, kW, kWaterline,
             [&](int sx, int sy, double x, double y) { c.At(sx, sy) = Sky(x, y); });

  const Hills far{282, 70, 220, 3.0, 3.2, 0.55, 0.35, 500, Hex(0x4A6A4A), 120, 130, 40};
  const Hills near{318, 60, 260, 4.5, 4.0, 0.33, 0.45, 600, Hex(0x3C5838), 560, 110, 34};
  for (const Hills* hills : {&far, &near}) {
    for (int sx = 0; sx < c.w; ++sx) {
      const double x = (sx + 0.5) / kS;
      const double ridge = hills->Ridge(x);
      for (int sy = std::max(0, static_cast<int>(ridge * kS)); sy < land_rows; ++sy) {
        const double y = (sy + 0.5) / kS;
        if (y >= ridge) c.At(sx, sy) = hills->Colour(x, y, ridge);
      }
    }
  }

  for (int layer = 0; layer < 3; ++layer) {
    for (const Building& b : MakeRow(rng, layer)) {
      for (const Box& box : b.boxes) {
        ForSamples(c, box.x0, box.top - box.roof, box.x1 + box.side, kWaterline,
                   [&](int sx, int sy, double x, double y) {
                     if (!InBox(box, x, y)) return;
                     Rgb col;
                     if (y < box.top) {  // pyramid roof: copper-green or slate
                       const bool sunny = x > (box.x0 + box.x1 + box.side) / 2;
                       col = Mix(Hex(0x6F8F80), Hex(0x5A6068), static_cast<double>(b.salt & 1)) *
                             (sunny ? 1.2 : 0.85);
                     } else {
                       col = FacadeColour(b, box, x, y, x >= box.x1);
                     }
                     const double mist = b.haze + (1 - b.haze) * 0.35 * Smooth(330, kWaterline, y);
                     c.At(sx, sy) = Mix(col, HazeColour(x, y), Clamp01(mist));
                   });
      }
      if (b.spire_x >= 0) {
        ForSamples(c, b.spire_x - 0.5, b.spire_top, b.spire_x + 0.5, kWaterline,
                   [&](int sx, int sy, double x, double y) {
                     const double halfw = 0.35 + 0.25 * Smooth(b.spire_top, b.spire_top + 30, y);
                     if (std::fabs(x - b.spire_x) > halfw) return;
                     c.At(sx, sy) = Mix(Hex(0x5C6066), HazeColour(x, y), b.haze);
                   });
      }
    }
  }

  // Trees along the promenade, then the quay wall.
  ForSamples(c, 0, 370, kW, kWaterline, [&](int sx, int sy, double x, double y) {
    const double gaps = Smooth(0.35, 0.5, Fbm(x / 70.0, 1.5, 700, 3));
    const double crown =
        392 - gaps * (7 + 8 * Noise(x / 6.0, 2.5, 701) + 3 * Noise(x / 2.2, 4.5, 702));
    if (y < crown || y >= 396.5) return;
    const double n = Fbm(x / 2.4, y / 2.0, 703, 3);
    const double lit = Noise((x - 0.9) / 2.4, y / 2.0, 703) - Noise(x / 2.4, y / 2.0, 703);
    Rgb col = Hex(0x2E4A2A) * (0.65 + 0.6 * n + 0.8 * lit);
    c.At(sx, sy) = Mix(col, HazeColour(x, y), 0.16);
  });
  ForSamples(c, 0, 396.5, kW, kWaterline, [&](int sx, int sy, double x, double y) {
    Rgb col = Hex(0x8A8478) * (0.85 + 0.2 * Noise(x / 1.5, y, 710));
    if (y < 397.3) col = Hex(0xD6D0C2);  // the lit coping
    if (y > 399.2) col = col * 0.6;      // wet foot of the wall
    if (Hash(static_cast<int64_t>(x / 9), 0, 711) < 0.12 && y < 398.5 && y > 397.3)
      col = Hex(0x5A5650);  // mooring steps
    c.At(sx, sy) = Mix(col, HazeColour(x, y), 0.1);
  });
}

// --- The water. --------------------------------------------------------

void PaintWater(Canvas& c) {
  const Rgb deep = Hex(0x42566A);
  const Rgb sky_low = Hex(0xC9CCC6);
  ForSamples(c, 0, kWaterline, kW, kH, [&](int sx, int sy, double x, double y) {
    const double d = y - kWaterline;  // 0 at the quay, 80 at the bottom
    const double p = d / (kH - kWaterline);
    // Ripples grow towards the viewer and are stretched along the horizon.
    const double sx_ = 0.045 / (0.25 + 1.2 * p);
    const double sy_ = 0.55 / (0.12 + 0.9 * p);
    const double n1 = Fbm(x * sx_, d * sy_, 800, 4);
    const double n2 = Fbm(x * sx_ * 3.1, d * sy_ * 1.7, 810, 3);
    const double slope = n1 - 0.5 + 0.45 * (n2 - 0.5);
    const double dx = (1.0 + 9.0 * p) * slope;
    const double dy = (0.4 + 4.0 * p) * slope;
    // The mirror image, softened a little by the moving surface.
    const double my = std::min(kWaterline - 0.5, kWaterline - d - 0.5 + dy);
    Rgb refl{};
    for (int k = -1; k <= 1; ++k)
      refl =
          refl + c.Sample((x + dx) * kS - 0.5, (my + k * (0.4 + 1.6 * p)) * kS - 0.5) * (1.0 / 3);
    // Grazing views reflect more; nearer water shows its own darker colour.
    const double fresnel = 0.84 - 0.42 * p;
    Rgb col = Mix(deep, refl * 0.86, fresnel);
    // Ripple faces tilted towards the sky catch it; others show the deep.
    const double tilt = n2 - 0.5;
    col = Mix(col, sky_low, Clamp01(0.9 * tilt) * (0.25 + 0.4 * p));
    col = Mix(col, deep * 0.75, Clamp01(-0.9 * tilt) * (0.2 + 0.3 * p));
    // The sun's glitter path: a widening band of sparks below the sun.
    const double band = std::exp(-std::pow((x - kSunX) / (14 + 60 * p), 2));
    const double spark = Noise(x * (0.9 - 0.5 * p), d * (2.2 - 1.2 * p), 820);
    const double glint = band * std::pow(Clamp01((spark - 0.5) / 0.5), 2) * 2.6;
    col = Mix(col, Hex(0xFFF6E0), Clamp01(glint + 0.22 * band * (1 - p)));
    // A thin dark line where the wall meets the water.
    if (d < 0.7) col = col * 0.55;
    c.At(sx, sy) = col;
  });
}

// A small white ferry heading left, its reflection and a pale wake.
void PaintBoat(Canvas& c) {
  const double bx0 = 96, bx1 = 150, deck = 430, keel = 435.5;
  auto hull_left = [&](double y) { return bx0 + 6 * (y - deck) / (keel - deck); };
  // Wake first, so the hull covers its start.
  ForSamples(c, bx1 - 4, deck, kW, keel + 14, [&](int sx, int sy, double x, double y) {
    const double t = x - bx1;
    const double spread = 0.6 + 0.09 * t;
    const double lane = std::fabs(y - (keel - 1.0)) - spread;
    const double fade = std::exp(-t / 110.0);
    const double foam = Noise(x / 3.0, y * 1.5, 900);
    const double a = Clamp01(1 - std::fabs(lane) / (0.9 + 0.025 * t)) * fade * (0.25 + 0.45 * foam);
    c.At(sx, sy) = Mix(c.At(sx, sy), Hex(0xE4E4DE), a);
  });
  ForSamples(c, bx0 - 2, keel, bx1 + 2, keel + 12, [&](int sx, int sy, double x, double y) {
    const double my = 2 * keel - y;
    const double w = 0.8 * (Noise(x / 3.0, y * 1.2, 910) - 0.5) * (y - keel);
    const double rx = x + w;
    if (rx < hull_left(std::max(my, deck)) || rx > bx1) return;
    Rgb col =
        my >= deck ? Hex(0x2C3238) : (my > 424.5 && my < 426.5 ? Hex(0x404850) : Hex(0xC8C8C0));
    if (my < 421) return;
    c.At(sx, sy) = Mix(c.At(sx, sy), col, 0.45 * (1 - (y - keel) / 12));
  });
  ForSamples(c, bx0, 420, bx1 + 1, keel, [&](int sx, int sy, double x, double y) {
    Rgb col;
    if (y >= deck) {
      if (x < hull_left(y) || x > bx1) return;
      col = y < deck + 1.2 ? Hex(0xF2F0EA) : Hex(0x2A3844) * (1.1 - 0.3 * (y - deck) / 5);
      if (y > keel - 1.2) col = col * 0.7;
    } else {
      const double cab0 = bx0 + 12, cab1 = bx1 - 6;
      const double top = x < cab0 + 14 ? 421 : 424.5;  // the wheelhouse stands higher
      if (x < cab0 || x > cab1 || y < top) return;
      col = Hex(0xECEAE4) * (x > cab1 - 1.5 ? 1.05 : 0.93);
      if (y > 425 && y < 427 && std::fmod(x - cab0, 3.0) > 0.8) col = Hex(0x39434E);
      if (y > 421.8 && y < 423.5 && x > cab0 + 2 && x < cab0 + 12) col = Hex(0x39434E);
    }
    c.At(sx, sy) = Mix(col, HazeColour(x, y), 0.08);
  });
}

// --- Output. ------------------------------------------------------------

std::vector<unsigned char> Finish(const Canvas& c, Rng& rng) {
  std::vector<unsigned char> rgb(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Rgb sum{};
      for (int j = 0; j < kS; ++j)
        for (int i = 0; i < kS; ++i)
          sum = sum + c.px[static_cast<size_t>(y * kS + j) * c.w + x * kS + i];
      sum = sum * (1.0 / (kS * kS));
      // A faint vignette and film grain, as from a real lens and sensor.
      const double vx = (x - kW / 2.0) / (kW / 2.0), vy = (y - kH / 2.0) / (kH / 2.0);
      const double vig = 1 - 0.10 * (vx * vx + vy * vy) / 2;
      const double grain = (rng.Uniform() + rng.Uniform() - 1) * 2.2 / 255;
      const double v[3] = {sum.r, sum.g, sum.b};
      for (int k = 0; k < 3; ++k) {
        const double o = std::lround(std::clamp((v[k] * vig + grain) * 255.0, 0.0, 255.0));
        rgb[(static_cast<size_t>(y) * kW + x) * 3 + k] = static_cast<unsigned char>(o);
      }
    }
  }
  return rgb;
}

bool WriteJpeg(const char* path, const std::vector<unsigned char>& rgb, int quality) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = kW;
  cinfo.image_height = kH;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.optimize_coding = TRUE;
  // 4:2:0: luma sampled 2x2 against each colour-difference component.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  for (int i = 1; i < 3; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<unsigned char*>(&rgb[static_cast<size_t>(cinfo.next_scanline) * kW * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

bool WritePpm(const char* path, const std::vector<unsigned char>& rgb) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarnwick-paint-photo [--quality 1-100] [--seed N] [--ppm FILE] OUT.jpg\n");
  return 2;
}

bool ParseInt(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long quality = 93;
  long seed = 1;
  const char* out = nullptr;
  const char* ppm = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quality" || a == "--seed" || a == "--ppm") {
      if (i + 1 >= argc) return Usage();
      const char* v = argv[++i];
      if (a == "--quality" && !ParseInt(v, 1, 100, &quality)) return Usage();
      if (a == "--seed" && !ParseInt(v, 0, 2147483647L, &seed)) return Usage();
      if (a == "--ppm") ppm = v;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      if (out != nullptr) return Usage();
      out = argv[i];
    }
  }
  if (out == nullptr) return Usage();

  g_seed = static_cast<uint64_t>(seed);
  Rng rng{static_cast<uint64_t>(seed) * 0x2545F4914F6CDD1Dull + 7};
  Canvas canvas(kW * kS, kH * kS);
  PaintLand(canvas, rng);
  PaintWater(canvas);
  PaintBoat(canvas);
  const std::vector<unsigned char> rgb = Finish(canvas, rng);
  if (!WriteJpeg(out, rgb, static_cast<int>(quality))) {
    std::fprintf(stderr, "tarnwick-paint-photo: cannot write %s\n", out);
    return 1;
  }
  if (ppm != nullptr && !WritePpm(ppm, rgb)) {
    std::fprintf(stderr, "tarnwick-paint-photo: cannot write %s\n", ppm);
    return 1;
  }
  return 0;
}
