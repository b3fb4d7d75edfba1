// Hand-made inputs for the frame composition tests: a photograph with a
// different value in every pixel, a sprite bank whose slots are easy to tell
// apart, and a font whose glyphs spell their own character codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "raster/font.h"
#include "raster/surface.h"
#include "sprites/sprite_bank.h"

namespace tw::testing {

constexpr uint32_t kWhite = 0x00FFFFFF;

// W as start-up has it: 641 x 481, the picture in the top-left 640 x 480
// and black beyond. Pixel (x, y) of the picture is x + 1000 * y + 1, so it is
// never black or white and says where it came from.
inline uint32_t PhotoPixel(int x, int y) { return static_cast<uint32_t>(x + 1000 * y + 1); }

inline void FillPhoto(Surface& W) {
  SetBackColor(W, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) W.SetPixel(x, y, PhotoPixel(x, y));
}

// Slot s (1 to 24) is opaque in SlotColour(s) on its top-left 4 x 4 pixels
// and transparent elsewhere.
constexpr int kBlock = 4;
inline uint32_t SlotColour(int s) { return 0x00300000u + 0x0101u * static_cast<uint32_t>(s); }

struct TestBank {
  SpriteBank bank;
  TestBank() {
    for (int s = 1; s <= 24; ++s) {
      bank.DA.AddElement(s);
      bank.DP.AddElement(s);
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
          bank.DA(s).SetPixel(x, y, 0);
          bank.DP(s).SetPixel(x, y, SlotColour(s));
        }
    }
  }
};

// 8 x 8 cells: row 0 holds the character code's bits, rows 1 to 7 are solid.
struct CodeFont {
  std::array<uint8_t, 256 * 8> bits{};
  BitmapFont font{8, 8, nullptr};
  CodeFont() {
    for (int c = 0; c < 256; ++c) {
      bits[c * 8] = static_cast<uint8_t>(c);
      for (int r = 1; r < 8; ++r) bits[c * 8 + r] = 0xFF;
    }
    font.bits = bits.data();
  }
};

// Reads back text drawn with CodeFont in white with its top-left at (x, y).
inline std::string ReadCodeText(const Surface& s, int x, int y) {
  std::string out;
  for (int cx = x; cx + 8 <= s.Width(); cx += 8) {
    bool cell = true;
    for (int c = 0; c < 8; ++c) cell = cell && s.Pixel(cx + c, y + 1) == kWhite;
    if (!cell) break;
    unsigned code = 0;
    for (int c = 0; c < 8; ++c) code = code << 1 | (s.Pixel(cx + c, y) == kWhite ? 1u : 0u);
    out.push_back(static_cast<char>(code));
  }
  return out;
}

}  // namespace tw::testing
