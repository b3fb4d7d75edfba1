// Text on surfaces, and the baked fixed-cell font.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/font.h"
#include "raster/surface.h"
#include "tests/surface_reference.h"

namespace tw {
namespace {

using testing::Storage;

constexpr uint32_t kInk = 0x0000FFFF;

// A 3 x 2 font: 'a' is "#.#" over ".#.", code 0xC0 is "###" over "..#",
// every other cell blank.
struct TinyFont {
  uint8_t bits[256 * 2] = {};
  BitmapFont font{3, 2, bits};
  TinyFont() {
    bits['a' * 2] = 0xA0;
    bits['a' * 2 + 1] = 0x40;
    bits[0xC0 * 2] = 0xE0;
    bits[0xC0 * 2 + 1] = 0x20;
  }
};

// A background of distinct values over the whole storage, the padding after
// each row included, to show that the text leaves every pixel off its glyphs
// alone and writes nothing past a row's end.
void Pattern(Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Pitch(); ++x) s.Row(y)[x] = static_cast<uint32_t>(0x100 + y * 64 + x);
}

// The text drawn pixel by pixel, every position checked.
void ReferenceText(Surface& s, int64_t x, int64_t y, const std::string& text, int length) {
  const BitmapFont& f = *s.font;
  for (int i = 0; i < length; ++i) {
    const uint8_t* cell = f.Cell(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    for (int r = 0; r < f.height; ++r)
      for (int c = 0; c < f.width; ++c) {
        const int64_t px = x + int64_t{i} * f.width + c, py = y + r;
        if (!(cell[r * f.BytesPerRow() + c / 8] & (0x80 >> (c % 8)))) continue;
        if (px < 0 || py < 0 || px >= s.Width() || py >= s.Height()) continue;
        s.SetPixel(static_cast<int>(px), static_cast<int>(py), kInk);
      }
  }
}

TEST(TextOutA, DrawsTheGlyphBitsAtTheTopLeftOnATransparentBackground) {
  TinyFont tiny;
  Surface s(10, 4);
  Pattern(s);
  s.font = &tiny.font;
  SetForeColor(s, static_cast<Colour>(kInk));
  TextOutA(s, 2, 1,
           "a\xC0"
           "a",
           3);
  // Columns 2..4 'a', 5..7 code 0xC0, 8..10 'a' (clipped at 10: nothing in
  // the padding from column 10).
  const char* want[] = {
      "..........",
      "..#.#####.",
      "...#...#.#",
      "..........",
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < s.Pitch(); ++x) {
      const uint32_t background = static_cast<uint32_t>(0x100 + y * 64 + x);
      EXPECT_EQ(s.Row(y)[x], x < 10 && want[y][x] == '#' ? kInk : background) << x << "," << y;
    }
}

TEST(TextOutA, UsesTheGivenLengthAndNeedsAFont) {
  TinyFont tiny;
  struct Case {
    const char* what;
    std::string text;
    int length;
    int x;
  } const cases[] = {
      {"shorter than the text", "aaaa", 1, 0},
      {"zero", "aaaa", 0, 0},
      {"negative", "aaaa", -3, 0},
      {"a NUL character is a blank cell that still advances", std::string("\0a", 2), 2, 0},
      {"blank cells advance", " a", 2, 1},
  };
  for (const Case& c : cases) {
    Surface s(12, 3), want(12, 3);
    Pattern(s);
    Pattern(want);
    s.font = want.font = &tiny.font;
    SetForeColor(s, static_cast<Colour>(kInk));
    TextOutA(s, c.x, 0, c.text.data(), c.length);
    ReferenceText(want, c.x, 0, c.text, std::max(c.length, 0));
    EXPECT_EQ(Storage(s), Storage(want)) << c.what;
  }
  Surface s(12, 3), before(12, 3);
  Pattern(s);
  Pattern(before);
  SetForeColor(s, static_cast<Colour>(kInk));
  TextOutA(s, 0, 0, "aaa", 3);  // no font
  EXPECT_EQ(Storage(s), Storage(before));
  TextOutA(s, 0, 0, nullptr, 3);
  EXPECT_EQ(Storage(s), Storage(before));
}

TEST(TextOutA, ClipsAtEveryEdge) {
  TinyFont tiny;
  // clang-format off
  struct Case { int x, y; } const cases[] = {
      {-2, 0},  {-4, 1},  {-7, 0},          // off the left, glyphs partly and wholly
      {7, 0},   {8, 1},   {9, 0},  {10, 0}, // off the right
      {1, -1},  {1, -2},                    // off the top
      {1, 3},   {1, 4},                     // off the bottom
      {-2, -1}, {8, 3},                     // corners
      {-1000, -1000}, {INT_MAX, INT_MAX}, {INT_MIN, 0}, {INT_MAX - 2, 0}, {INT_MIN + 1, INT_MIN},
  };
  // clang-format on
  const std::string text =
      "a\xC0"
      "aa";
  for (const Case& c : cases) {
    Surface s(10, 4), want(10, 4);
    Pattern(s);
    Pattern(want);
    s.font = want.font = &tiny.font;
    SetForeColor(s, static_cast<Colour>(kInk));
    TextOutA(s, c.x, c.y, text.data(), 4);
    ReferenceText(want, c.x, c.y, text, 4);
    EXPECT_EQ(Storage(s), Storage(want)) << "at " << c.x << "," << c.y;
  }
}

// The row composer draws text with TextRow on every row of its surface, the
// rows above and below the cells included: row by row it must draw what
// TextOutA draws, and nothing on a row outside the cells. The texts hold
// cells whose neighbours in the font are not blank ('`' before 'a', 0xBF
// before 0xC0), so that a row read past a cell would show.
TEST(TextRow, RowByRowDrawsWhatTextOutADraws) {
  TinyFont tiny;
  const std::string tiny_text =
      "`a\xBF\xC0"
      "a";
  const std::string fixed_text = "1234 FPS";
  struct Case {
    const char* what;
    const BitmapFont* font;
    const std::string& text;
    int x, y;
    int width, height;  // of the surface
  } const cases[] = {
      {"inside", &tiny.font, tiny_text, 1, 2, 13, 7},
      {"cut at the right edge", &tiny.font, tiny_text, 4, 1, 13, 7},
      {"cut at the left edge", &tiny.font, tiny_text, -2, 3, 13, 7},
      {"cut at the top", &tiny.font, tiny_text, 0, -1, 13, 7},
      {"cut at the bottom", &tiny.font, tiny_text, 0, 6, 13, 7},
      {"above the surface", &tiny.font, tiny_text, 0, -2, 13, 7},
      {"below the surface", &tiny.font, tiny_text, 0, 7, 13, 7},
      {"the program's font, inside", &FixedFont(), fixed_text, 3, 2, 70, 30},
      {"the program's font, cut at the right edge", &FixedFont(), fixed_text, 30, 10, 37, 30},
  };
  for (const Case& c : cases) {
    Surface s(c.width, c.height), want(c.width, c.height);
    Pattern(s);
    Pattern(want);
    want.font = c.font;
    SetForeColor(want, static_cast<Colour>(kInk));
    const int length = static_cast<int>(c.text.size());
    for (int y = 0; y < s.Height(); ++y)
      TextRow(s.Row(y), s.Width(), y, c.x, c.y, *c.font, c.text.data(), length, kInk);
    TextOutA(want, c.x, c.y, c.text.data(), length);
    EXPECT_EQ(Storage(s), Storage(want)) << c.what;
  }
}

// Lowest and highest rows with a lit pixel in the cell, -1 when blank.
struct Rows {
  int top = -1, bottom = -1;
};
Rows LitRows(const BitmapFont& f, unsigned char code) {
  Rows r;
  const uint8_t* cell = f.Cell(code);
  for (int y = 0; y < f.height; ++y)
    for (int b = 0; b < f.BytesPerRow(); ++b)
      if (cell[y * f.BytesPerRow() + b]) {
        if (r.top < 0) r.top = y;
        r.bottom = y;
      }
  return r;
}

TEST(FixedFont, IsAnEightBySixteenCellFontOnOneBaseline) {
  const BitmapFont& f = FixedFont();
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.height, 16);
  // Every printable character of both halves has a glyph; the blanks are
  // blank, and so is 0x98, which code page 1251 leaves undefined.
  for (int c = 0x21; c <= 0x7E; ++c)
    EXPECT_GE(LitRows(f, static_cast<unsigned char>(c)).top, 0) << c;
  for (int c = 0xC0; c <= 0xFF; ++c)
    EXPECT_GE(LitRows(f, static_cast<unsigned char>(c)).top, 0) << c;
  for (int c : {0x20, 0x98, 0xA0})
    EXPECT_EQ(LitRows(f, static_cast<unsigned char>(c)).top, -1) << c;
  // Digits and capitals stand on the same baseline; the descenders go below.
  const int base = LitRows(f, 'A').bottom;
  for (const char* p = "0123456789ABCDEFGHIKLMNOPRSTUVWXYZ"; *p; ++p)
    EXPECT_EQ(LitRows(f, static_cast<unsigned char>(*p)).bottom, base) << *p;
  for (const char* p = "gjpqy"; *p; ++p)
    EXPECT_GT(LitRows(f, static_cast<unsigned char>(*p)).bottom, base) << *p;
  // Cyrillic capitals (0xC0 onwards) stand on it as well.
  for (int c : {0xC0, 0xC1, 0xCE, 0xDF})
    EXPECT_EQ(LitRows(f, static_cast<unsigned char>(c)).bottom, base) << c;
  // Lower case is shorter than upper case: Cyrillic 0xE0 onwards is the
  // lower-case alphabet, not more capitals.
  EXPECT_GT(LitRows(f, 0xEE).top, LitRows(f, 0xCE).top);
  EXPECT_GT(LitRows(f, 'o').top, LitRows(f, 'O').top);
}

TEST(FixedFont, TextIsItsCellsSideBySide) {
  Surface s(100, 20);
  SetBackColor(s, 0);
  SetForeColor(s, static_cast<Colour>(kInk));
  s.font = &FixedFont();
  const char text[] = "1234 FPS";
  TextOutA(s, 3, 2, text, 8);
  const BitmapFont& f = FixedFont();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < s.Pitch(); ++x) {  // the padding too
      bool lit = false;
      const int i = (x - 3) / 8, c = (x - 3) % 8, r = y - 2;
      if (x >= 3 && i < 8 && r >= 0 && r < 16)
        lit = f.Cell(static_cast<unsigned char>(text[i]))[r] & (0x80 >> c);
      ASSERT_EQ(s.Row(y)[x], lit ? kInk : 0u) << x << "," << y;
    }
}

}  // namespace
}  // namespace tw
