// The program's own frames, pinned: for a handful of loop states, a hash of
// the back buffer's whole storage (every row, the padding after each one
// included) after ComposeFrame, made from the real photograph, font and
// sprite bank. The equality test of the row composer compares two ways of
// drawing that share their arithmetic, so a compiler, a flag or a float
// width that moves a pixel moves it on both sides; these hashes do not move
// with it. The same table holds on every build: Linux and Windows alike.
//
// A frame that matches its hash is kept in the build folder; when a frame
// no longer matches, the test writes it there as a picture, with a picture
// of where it differs from the kept frame, so a failure shows what moved.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/surface.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "window/started_scene.h"

namespace tw {
namespace {

// 64-bit FNV-1a over the pixels in storage order, each pixel's four bytes
// lowest first, so the value does not depend on the machine's byte order.
uint64_t HashWords(const uint32_t* words, size_t count) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < count; ++i)
    for (int b = 0; b < 32; b += 8) {
      h ^= (words[i] >> b) & 0xFFu;
      h *= 1099511628211ull;
    }
  return h;
}

// A surface's whole storage, every row with the padding after it.
std::vector<uint32_t> Storage(const Surface& s) {
  std::vector<uint32_t> words;
  for (int y = 0; y < s.Height(); ++y) words.insert(words.end(), s.Row(y), s.Row(y) + s.Pitch());
  return words;
}

// The files of a failure, in the test's build folder, never the source tree.
std::string OutputPath(size_t entry, const char* what) {
  return std::string(TW_TEST_OUTPUT_DIR) + "/golden-" + std::to_string(entry) + "-" + what;
}

// The frame kept from a run that matched its hash: its storage's words, each
// lowest byte first, after a line that gives the pitch and the height.
bool WriteKept(const std::string& path, const std::vector<uint32_t>& words, int pitch, int height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "tarnwick storage %d %d\n", pitch, height);
  std::vector<unsigned char> bytes;
  for (uint32_t w : words)
    for (int b = 0; b < 32; b += 8) bytes.push_back(static_cast<unsigned char>(w >> b));
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The kept frame of that shape, or nothing where there is none.
std::vector<uint32_t> ReadKept(const std::string& path, int pitch, int height) {
  std::vector<uint32_t> words;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return words;
  int p = 0, h = 0;
  if (std::fscanf(f, "tarnwick storage %d %d", &p, &h) == 2 && std::fgetc(f) == '\n' &&
      p == pitch && h == height) {
    std::vector<unsigned char> bytes(static_cast<size_t>(pitch) * height * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
      for (size_t i = 0; i < bytes.size(); i += 4)
        words.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                        static_cast<uint32_t>(bytes[i + 3]) << 24);
  }
  std::fclose(f);
  return words;
}

// A binary PPM of width x height from colours 0x00BBGGRR, as the surfaces
// hold them.
bool WritePpm(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> bytes;
  for (uint32_t c : rgb)
    for (int b = 0; b < 24; b += 8) bytes.push_back(static_cast<unsigned char>(c >> b));
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// What a failure writes of one frame, and what it says of it: the frame
// found, and where a kept frame of the recorded hash is there to compare
// with, the difference over the whole storage: a pixel that moved red
// (yellow in the padding after a row), the others the kept frame's, dimmed
// (the padding dark blue).
std::string ShowWhatMoved(size_t entry, const Surface& Q, uint64_t recorded) {
  const int width = Q.Width(), pitch = Q.Pitch(), height = Q.Height();
  const std::vector<uint32_t> found = Storage(Q);
  std::vector<uint32_t> shown;
  for (int y = 0; y < height; ++y) shown.insert(shown.end(), Q.Row(y), Q.Row(y) + width);
  const std::string frame = OutputPath(entry, "found.ppm");
  std::string said =
      WritePpm(frame, width, height, shown) ? "frame in " + frame : "could not write " + frame;
  const std::string kept_path = OutputPath(entry, "kept.bin");
  const std::vector<uint32_t> kept = ReadKept(kept_path, pitch, height);
  if (kept.empty() || HashWords(kept.data(), kept.size()) != recorded)
    return said + "; no kept frame to compare with (" + kept_path +
           " is written by a run that matches the hashes)";
  std::vector<uint32_t> diff(found.size());
  int moved = 0, x0 = pitch, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < pitch; ++x) {
      const size_t i = static_cast<size_t>(y) * pitch + x;
      const uint32_t k = kept[i];
      if (found[i] != k) {
        diff[i] = x < width ? 0x0000FFu : 0x00FFFFu;
        ++moved;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      } else if (x < width) {
        const uint32_t grey = ((k & 0xFF) + (k >> 8 & 0xFF) + (k >> 16 & 0xFF)) / 9;
        diff[i] = grey | grey << 8 | grey << 16;
      } else {
        diff[i] = 0x400000u;
      }
    }
  const std::string diff_path = OutputPath(entry, "difference.ppm");
  said += "; " + std::to_string(moved) + " pixels differ from the kept frame, in columns " +
          std::to_string(x0) + " to " + std::to_string(x1) + " and rows " + std::to_string(y0) +
          " to " + std::to_string(y1) + " (columns from " + std::to_string(width) +
          " are the padding); ";
  return said + (WritePpm(diff_path, pitch, height, diff) ? "the difference in " + diff_path
                                                          : "could not write " + diff_path);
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
    const std::vector<uint32_t> words = Storage(Q);
    found[i] = HashWords(words.data(), words.size());
    const std::string kept = OutputPath(i, "kept.bin");
    if (found[i] != g.hash) {
      same = false;
      differ += std::string("  ") + g.what + ": " + ShowWhatMoved(i, Q, g.hash) + "\n";
    } else {
      if (ReadKept(kept, Q.Pitch(), Q.Height()) != words)
        WriteKept(kept, words, Q.Pitch(), Q.Height());
      // An earlier failure's pictures would tell of a fault that is gone.
      std::remove(OutputPath(i, "found.ppm").c_str());
      std::remove(OutputPath(i, "difference.ppm").c_str());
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
