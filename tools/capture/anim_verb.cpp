// tarnwick-capture anim [--frames N] [--every K] [--delay CS] [--scale S]
//                       [--noblur] [--list] OUT.gif
// Runs the frame loop's state as the loop advances it, without a display:
// each loop frame reads the pointer from a path, shifts the position history
// and steps the wave's phase, and every K-th one is composed as the loop
// composes it and kept as one picture of a looping GIF, CS hundredths of a
// second each, shrunk S times. The path is a closed figure the pointer goes round once
// in N * K loop frames; with N * K a multiple of 360 the wave's phase comes
// round too, so the last picture runs on into the first without a jump.
// The counter reads the rate of that loop: K * 100 / CS frames per second.
// --list prints one line per picture: its phase, pointer and Trail(1).
// The defaults (72 pictures of every 5th loop frame, 5 hundredths each, at
// half size: 320 x 240) make the README's animation, 3.6 s and under 2 MB.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/surface.h"
#include "render/frame.h"
#include "render/frame_rows.h"
#include "tools/capture/verbs.h"
#include "window/started_scene.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-capture anim [--frames N] [--every K] [--delay CS] [--scale S] "
    "[--noblur] [--list] OUT.gif";
constexpr int kWidth = 640, kHeight = 480;
// A palette of 128: half the bits of 256 per pixel for much the same picture.
constexpr int kTransparent = 127;  // entries 0..126 hold colours

int Usage(const std::string& why) { return capture::UsageError(kUsage, why); }

bool ParseCount(std::string_view text, int lo, int hi, int* out) {
  int v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lo || v > hi)
    return false;
  *out = v;
  return true;
}

// The pointer's path: a figure of eight lying on its side across the
// window, gone round once in `period` loop frames. It is fastest where it
// crosses the middle, so the trail thins there and thickens at the turns.
tw::Point PathPoint(int frame, int period) {
  const double t = 2.0 * M_PI * frame / period;
  const double x = 320.0 + 230.0 * std::sin(3.0 * t + 0.5);
  const double y = 150.0 + 90.0 * std::sin(2.0 * t);
  return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// A kept picture: the top-left 640 x 480 of Q, shrunk by area averaging.
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> r, g, b;
};

Rgb Shrink(const tw::Surface& Q, int scale) {
  Rgb out;
  out.w = kWidth / scale;
  out.h = kHeight / scale;
  const size_t n = static_cast<size_t>(out.w) * out.h;
  out.r.resize(n);
  out.g.resize(n);
  out.b.resize(n);
  const int area = scale * scale;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < scale; ++dy) {
        const uint32_t* row = Q.Row(y * scale + dy);
        for (int dx = 0; dx < scale; ++dx) {
          const uint32_t v = row[x * scale + dx];  // 0x00BBGGRR
          sum[0] += v & 0xFF;
          sum[1] += v >> 8 & 0xFF;
          sum[2] += v >> 16 & 0xFF;
        }
      }
      const size_t i = static_cast<size_t>(y) * out.w + x;
      out.r[i] = static_cast<uint8_t>((sum[0] + area / 2) / area);
      out.g[i] = static_cast<uint8_t>((sum[1] + area / 2) / area);
      out.b[i] = static_cast<uint8_t>((sum[2] + area / 2) / area);
    }
  return out;
}

// Maps colours to the nearest of the palette's entries, remembering each
// colour it has seen: the frames share the photograph's few thousand.
class Mapper {
 public:
  explicit Mapper(const ColorMapObject& map) : map_(map) {}
  uint8_t Index(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t key = r | g << 8 | static_cast<uint32_t>(b) << 16;
    const auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < kTransparent; ++i) {
      const GifColorType& c = map_.Colors[i];
      const long dr = r - c.Red, dg = g - c.Green, db = b - c.Blue;
      const long d = dr * dr + dg * dg + db * db;
      if (best_d < 0 || d < best_d) {
        best = i;
        best_d = d;
      }
    }
    seen_.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
  }

 private:
  const ColorMapObject& map_;
  std::unordered_map<uint32_t, uint8_t> seen_;
};

// giflib's quantizer cuts the colour cube at 5 bits a channel, which bands
// the hazy sky. A few rounds of moving each entry to the mean of the
// picture's colours nearest to it (weighted by how often each occurs) take
// the palette back to the picture's own 8-bit colours.
void Refine(const Rgb& p, int size, ColorMapObject* map) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (size_t i = 0; i < p.r.size(); ++i)
    ++counts[p.r[i] | p.g[i] << 8 | static_cast<uint32_t>(p.b[i]) << 16];
  std::vector<std::pair<uint32_t, uint32_t>> colours(counts.begin(), counts.end());
  for (int round = 0; round < 8; ++round) {
    std::vector<double> sum(static_cast<size_t>(size) * 4, 0.0);
    for (const auto& [c, count] : colours) {
      const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
      int best = 0;
      long best_d = -1;
      for (int i = 0; i < size; ++i) {
        const GifColorType& e = map->Colors[i];
        const long dr = r - e.Red, dg = g - e.Green, db = b - e.Blue;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) best = i, best_d = d;
      }
      double* s = &sum[static_cast<size_t>(best) * 4];
      s[0] += static_cast<double>(r) * count;
      s[1] += static_cast<double>(g) * count;
      s[2] += static_cast<double>(b) * count;
      s[3] += count;
    }
    for (int i = 0; i < size; ++i) {
      const double* s = &sum[static_cast<size_t>(i) * 4];
      if (s[3] == 0) continue;  // an entry no colour is nearest to stays
      map->Colors[i] = GifColorType{static_cast<GifByteType>(std::lround(s[0] / s[3])),
                                    static_cast<GifByteType>(std::lround(s[1] / s[3])),
                                    static_cast<GifByteType>(std::lround(s[2] / s[3]))};
    }
  }
}

// The GIF, written picture by picture as the loop makes them: one palette
// for the whole loop, made from the first picture (the photograph stays, and
// the cursor's greys and the counter's white are in it); each picture after
// the first holds only the rectangle that changed, its unchanged pixels
// transparent over the picture before it.
class GifOut {
 public:
  ~GifOut() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
    if (map_ != nullptr) GifFreeMapObject(map_);
  }

  bool Open(const std::string& path, const Rgb& first, int delay, std::string* error) {
    path_ = path;
    delay_ = delay;
    w_ = first.w;
    h_ = first.h;
    const size_t n = static_cast<size_t>(w_) * h_;
    map_ = GifMakeMapObject(kTransparent + 1, nullptr);
    if (map_ == nullptr) return Failed("out of memory", error);
    int size = kTransparent;
    std::vector<GifByteType> scratch(n);
    if (GifQuantizeBuffer(w_, h_, &size, const_cast<uint8_t*>(first.r.data()),
                          const_cast<uint8_t*>(first.g.data()),
                          const_cast<uint8_t*>(first.b.data()), scratch.data(),
                          map_->Colors) != GIF_OK)
      return Failed("cannot make the palette", error);
    for (int i = size; i <= kTransparent; ++i) map_->Colors[i] = GifColorType{0, 0, 0};
    Refine(first, size, map_);
    mapper_ = std::make_unique<Mapper>(*map_);
    shown_.assign(n, 0);
    now_.assign(n, 0);
    rect_.assign(n, 0);

    // Opened here rather than by giflib, which makes the file readable by
    // its owner alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return Failed(std::strerror(errno), error);
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);
    if (gif_ == nullptr) {
      close(fd);
      return Failed(GifErrorString(code), error);
    }
    EGifSetGifVersion(gif_, true);
    // Loop for ever (the application extension that browsers read).
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutScreenDesc(gif_, w_, h_, 8, 0, map_) != GIF_OK ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, kLoop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
      return Failed(GifErrorString(gif_->Error), error);
    return true;
  }

  bool Add(const Rgb& p, std::string* error) {
    const size_t n = now_.size();
    for (size_t i = 0; i < n; ++i) now_[i] = mapper_->Index(p.r[i], p.g[i], p.b[i]);
    const bool first = count_ == 0;
    int x0 = 0, y0 = 0, x1 = w_ - 1, y1 = h_ - 1;
    if (!first) {
      x0 = w_, y0 = h_, x1 = -1, y1 = -1;
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
          const size_t i = static_cast<size_t>(y) * w_ + x;
          if (now_[i] != shown_[i]) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
        }
      if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one clear pixel
    }
    const int rw = x1 - x0 + 1, rh = y1 - y0 + 1;
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x) {
        const size_t i = static_cast<size_t>(y0 + y) * w_ + x0 + x;
        rect_[static_cast<size_t>(y) * rw + x] =
            !first && now_[i] == shown_[i] ? kTransparent : now_[i];
      }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_;
    gcb.TransparentColor = first ? NO_TRANSPARENT_COLOR : kTransparent;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) != GIF_OK ||
        EGifPutImageDesc(gif_, x0, y0, rw, rh, false, nullptr) != GIF_OK)
      return Failed(GifErrorString(gif_->Error), error);
    for (int y = 0; y < rh; ++y)
      if (EGifPutLine(gif_, rect_.data() + static_cast<size_t>(y) * rw, rw) != GIF_OK)
        return Failed(GifErrorString(gif_->Error), error);
    shown_.swap(now_);
    ++count_;
    return true;
  }

  bool Close(std::string* error) {
    GifFileType* g = gif_;
    gif_ = nullptr;
    int code = 0;
    if (EGifCloseFile(g, &code) != GIF_OK) return Failed(GifErrorString(code), error);
    return true;
  }

 private:
  bool Failed(const std::string& why, std::string* error) {
    *error = "cannot write " + path_ + ": " + why;
    return false;
  }

  std::string path_;
  int delay_ = 0, w_ = 0, h_ = 0, count_ = 0;
  ColorMapObject* map_ = nullptr;
  std::unique_ptr<Mapper> mapper_;
  GifFileType* gif_ = nullptr;
  std::vector<uint8_t> shown_, now_, rect_;
};

}  // namespace

int RunAnimVerb(int argc, char** argv) {
  int frames = 72, every = 5, delay = 5, scale = 2;
  int16_t no_blur = 0;
  bool list = false;
  std::string out;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--noblur") {
      no_blur = -1;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--frames" || arg == "--every" || arg == "--delay" || arg == "--scale") {
      if (!has_value) return Usage(arg + " needs a value");
      const std::string v = argv[++i];
      if (arg == "--frames" && !ParseCount(v, 1, 2000, &frames))
        return Usage("--frames is a whole number from 1 to 2000");
      if (arg == "--every" && !ParseCount(v, 1, 100, &every))
        return Usage("--every is a whole number from 1 to 100");
      if (arg == "--delay" && !ParseCount(v, 2, 100, &delay))
        return Usage("--delay is a whole number of hundredths from 2 to 100");
      if (arg == "--scale" && (!ParseCount(v, 1, 4, &scale) || scale == 3))
        return Usage("--scale is 1, 2 or 4");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      if (!out.empty()) return Usage("one output file only");
      out = arg;
    }
  }
  if (out.empty()) return Usage("no output file");

  tw::StartedScene scene;
  tw::Surface& Q = scene.Q;
  const tw::FrameParts parts{Q, scene.W, scene.bank, no_blur};

  // The loop has been running for a while: its history holds the path's
  // last positions, and the phase is 0 at the first kept frame.
  const int period = frames * every;
  tw::LoopState state;
  state.Fps = (every * 100 + delay / 2) / delay;
  const int warm = static_cast<int>(state.Trail.size());
  state.Phase = -warm;

  GifOut gif;
  std::string error;
  int kept = 0;
  for (int f = -warm; f < period; ++f) {
    state.MousePos = PathPoint(f, period);
    if (f >= 0 && f % every == 0) {
      tw::ComposeFrame(parts, state);
      const Rgb picture = Shrink(Q, scale);
      if (kept == 0 && !gif.Open(out, picture, delay, &error)) return capture::Fail(error);
      if (!gif.Add(picture, &error)) return capture::Fail(error);
      if (list)
        std::printf("frame %d phase %d mouse %d,%d trail %d,%d\n", kept, state.Phase,
                    state.MousePos.x, state.MousePos.y, state.Trail[1].x, state.Trail[1].y);
      ++kept;
    }
    for (size_t i = state.Trail.size() - 1; i >= 1; --i) state.Trail[i] = state.Trail[i - 1];
    state.Trail[0] = state.MousePos;
    state.Phase = static_cast<int32_t>(static_cast<uint32_t>(state.Phase) + 1u);
  }
  if (!gif.Close(&error)) return capture::Fail(error);
  return 0;
}
