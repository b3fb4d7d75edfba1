// The program's own frames, pinned: for a handful of loop states, a hash of
// the back buffer's whole storage (every row, the padding after each one
// included) after ComposeFrame, made from the real photograph, font and
// sprite bank. The equality test of the row composer compares two ways of
// drawing that share their arithmetic, so a compiler, a flag or a float
// width that moves a pixel moves it on both sides; these hashes do not move
// with it. The same table holds on every build: Linux and Windows alike.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "window/started_scene.h"

namespace tw {
namespace {

// 64-bit FNV-1a over the pixels in storage order, each pixel's four bytes
// lowest first, so the value does not depend on the machine's byte order.
uint64_t HashStorage(const Surface& s) {
  uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < s.Height(); ++y) {
    const uint32_t* row = s.Row(y);
    for (int x = 0; x < s.Pitch(); ++x)
      for (int b = 0; b < 32; b += 8) {
        h ^= (row[x] >> b) & 0xFFu;
        h *= 1099511628211ull;
      }
  }
  return h;
}

struct Golden {
  const char* what;
  int32_t phase;
  Point mouse, trail1;
  int16_t NoBlur;
  int32_t fps;
  uint64_t hash;
};

// To record new hashes after a change that is meant to move pixels, run the
// test: its failure prints this table with the hashes it found, to paste here.
// clang-format off
const Golden kFrames[] = {
    {"first frame: the run from the corner", 0, {320, 240}, {0, 0}, 0, 0, 0x9699e841b4ac6218ull},
    {"docs/screenshot.png's frame", 40, {430, 150}, {406, 136}, 0, 412, 0x9767f8175e64fe46ull},
    {"standing still: the plain cursor", 17, {320, 240}, {320, 240}, 0, 60, 0x937fd8074979c52bull},
    {"a fast move, blur off", 1000, {-20, -30}, {600, 400}, -1, 999, 0xd6607a55458ae7e3ull},
    {"a fast move up, y falling", 362, {300, 60}, {330, 420}, 0, 7, 0xd370fb5f4676d799ull},
    {"corner to corner at the wrap", INT32_MAX, {639, 479}, {0, 0}, 0, INT32_MIN, 0xaea1563aadac6751ull},
    {"the angle wraps within the strips", 2147483600, {100, 100}, {130, 140}, 0, INT32_MAX, 0x968702b37cbd9f85ull},
    {"just past the wrap, cut at the top-left", INT32_MIN, {-39, -39}, {-20, -10}, 0, 1234, 0xaa04df34cdb42790ull},
    {"cut at the last, unshown column and row", -5, {630, 470}, {660, 500}, 0, 1, 0x34e8efce7df86fa9ull},
    {"far outside, the line crossing Q", 90, {-5000, -4000}, {6000, 5000}, 0, 100, 0xcae70d1335dbb5bdull},
};
// clang-format on

// A 32-bit value as the table writes it.
std::string Int(int32_t v) {
  if (v == INT32_MIN) return "INT32_MIN";
  if (v == INT32_MAX) return "INT32_MAX";
  return std::to_string(v);
}

std::string Table(const uint64_t* hashes) {
  std::string out;
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    const Golden& g = kFrames[i];
    char hash[32];
    std::snprintf(hash, sizeof hash, "0x%016llxull", static_cast<unsigned long long>(hashes[i]));
    out += "    {\"" + std::string(g.what) + "\", " + Int(g.phase) + ", {" + Int(g.mouse.x) + ", " +
           Int(g.mouse.y) + "}, {" + Int(g.trail1.x) + ", " + Int(g.trail1.y) + "}, " +
           Int(g.NoBlur) + ", " + Int(g.fps) + ", " + hash + "},\n";
  }
  return out;
}

TEST(GoldenFrames, HashesOfTheBackBuffer) {
  StartedScene sc;
  Surface& Q = sc.Q;

  uint64_t found[std::size(kFrames)];
  bool same = true;
  std::string differ;
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    const Golden& g = kFrames[i];
    // Leftovers of an earlier frame in every word, padding included, so a
    // pixel the frame does not write shows in the hash.
    uint32_t v = 12345;
    for (int y = 0; y < Q.Height(); ++y)
      for (int x = 0; x < Q.Pitch(); ++x) Q.Row(y)[x] = v = v * 1664525u + 1013904223u;
    LoopState s;
    s.Phase = g.phase;
    s.MousePos = g.mouse;
    s.Trail[1] = g.trail1;
    s.Fps = g.fps;
    ComposeFrame(FrameParts{Q, sc.W, sc.bank, g.NoBlur}, s);
    found[i] = HashStorage(Q);
    if (found[i] != g.hash) {
      same = false;
      differ += std::string("  ") + g.what + "\n";
    }
  }
  EXPECT_TRUE(same) << "the frames differ from the recorded ones:\n"
                    << differ
                    << "If the change of pixels is intended, replace the entries of kFrames in "
                       "tests/test_render_golden.cpp with these, found on this build:\n"
                    << Table(found);
}

}  // namespace
}  // namespace tw
