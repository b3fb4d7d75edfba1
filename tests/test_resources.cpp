// The files compiled into the program: the photograph as every build draws
// it, and the pointer image with the icon reader.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/icon.h"
#include "raster/surface.h"
#include "resources/embedded.h"
#include "resources/photo.h"

namespace tw {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(Photo, FillsW640x480AndLeavesTheBlackEdge) {
  // One column and one row larger than the photograph, so column 640 and row 480 must keep the
  // background colour.
  Surface W(641, 481);
  SetBackColor(W, 0x00000000);
  LoadPhoto(W);
  for (int y = 0; y < 481; ++y) EXPECT_EQ(W.Pixel(640, y), 0u) << "row " << y;
  for (int x = 0; x < 641; ++x) EXPECT_EQ(W.Pixel(x, 480), 0u) << "column " << x;

  // Real picture content everywhere in 640 x 480: no black rows or columns
  // left over from a short decode, and nothing in the top byte.
  std::vector<int> row_lit(480), col_lit(640);
  uint64_t top_red = 0, top_blue = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = W.Pixel(x, y);
      ASSERT_EQ(p >> 24, 0u) << x << "," << y;
      // A single non-black pixel marks both its row and its column, so black pixels inside the
      // picture are allowed.
      if (p != 0) row_lit[y] = col_lit[x] = 1;
      // Forty rows are 25600 pixels, so the margin of 256000 below asks for a mean blue more than
      // 10 levels above the mean red. Swapped channels would turn the difference negative.
      if (y < 40) {
        top_red += p & 0xFF;
        top_blue += (p >> 16) & 0xFF;
      }
    }
  for (int y = 0; y < 480; ++y) EXPECT_TRUE(row_lit[y]) << "row " << y;
  for (int x = 0; x < 640; ++x) EXPECT_TRUE(col_lit[x]) << "column " << x;
  // The sky at the top is blue-grey: blue lands in bits 16-23.
  EXPECT_GT(top_blue, top_red + 640 * 40 * 10);
}

TEST(Photo, ComesFromTheEmbeddedPixelsAndClipsToASmallerSurface) {
  ASSERT_EQ(embedded::photo_rgb_size, 640ul * 480ul * 3ul);
  Surface small(10, 7);
  SetBackColor(small, 0);
  LoadPhoto(small);
  for (const Point p : {Point{0, 0}, Point{9, 0}, Point{0, 6}, Point{9, 6}, Point{4, 3}}) {
    const unsigned char* rgb = embedded::photo_rgb + (static_cast<size_t>(p.y) * 640 + p.x) * 3;
    EXPECT_EQ(small.Pixel(p.x, p.y),
              uint32_t{rgb[0]} | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16)
        << p.x << "," << p.y;
  }
}

// --- Icons -----------------------------------------------------------------

void Put16(Bytes& b, size_t at, uint32_t v) {
  // Little-endian; bits above the low 16 are dropped.
  b.at(at) = v & 0xFF;
  b.at(at + 1) = (v >> 8) & 0xFF;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// An icon file of one w x h image with 24 or 32 bits per pixel; colour and
// transparency given per pixel from the top-left, as the reader returns them.
Bytes MakeIcon(int w, int h, int bpp, const std::vector<uint32_t>& bgr,
               const std::vector<int>& transparent) {
  // Rows are padded to whole 4-byte units. For w = 3 at 24 bits, (72 + 31) / 32 * 4 = 12 colour
  // bytes, and the one-bit mask takes (3 + 31) / 32 * 4 = 4.
  const size_t cstride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
  const size_t mstride = (static_cast<size_t>(w) + 31) / 32 * 4;
  const size_t image = 40 + cstride * h + mstride * h;
  // Zero filling matters: fields not written below, such as the compression, stay 0, and so do the
  // mask bits of opaque pixels.
  Bytes b(22 + image, 0);
  Put16(b, 2, 1);
  Put16(b, 4, 1);
  b[6] = static_cast<unsigned char>(w);
  b[7] = static_cast<unsigned char>(h);
  Put16(b, 10, 1);
  Put16(b, 12, bpp);
  Put32(b, 14, static_cast<uint32_t>(image));
  // The image follows the 6-byte directory header and its one 16-byte entry.
  Put32(b, 18, 22);
  Put32(b, 22, 40);
  Put32(b, 26, w);
  // The height counts the colour rows and the mask rows together, hence twice h.
  Put32(b, 30, 2 * h);
  Put16(b, 34, 1);
  Put16(b, 36, bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      // Rows are stored bottom-up: with h = 2, the top row y = 0 goes to stored row 1.
      const size_t row = static_cast<size_t>(h - 1 - y);
      // Pixels begin at 62, after 22 directory bytes and the 40-byte header. Pixel (1, 0) of a 3 x
      // 2 image at 24 bits lands at 62 + 12 + 3 = 77.
      unsigned char* p = &b[62 + row * cstride + static_cast<size_t>(x) * (bpp / 8)];
      p[0] = (bgr[i] >> 16) & 0xFF;  // blue first in the file
      p[1] = (bgr[i] >> 8) & 0xFF;
      p[2] = bgr[i] & 0xFF;
      if (transparent[i])
        b[62 + cstride * h + row * mstride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  return b;
}

TEST(Icon, BlankIconIsAll32x32Transparent) {
  ASSERT_EQ(embedded::blank_ico_size, 3262ul);
  const Icon icon = ReadIcon(embedded::blank_ico, embedded::blank_ico_size);
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.bits_per_pixel, 24);
  // The sizes are asserted, not just expected, because the loop indexes both vectors.
  ASSERT_EQ(icon.transparent.size(), 1024u);
  ASSERT_EQ(icon.colour.size(), 1024u);
  for (size_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(icon.transparent[i], 1) << i;
    EXPECT_EQ(icon.colour[i], 0) << i;
  }
  // The layout pieces: one directory entry pointing at a 40-byte header
  // right after it, whose image is exactly the rest of the file.
  const unsigned char* b = embedded::blank_ico;
  EXPECT_EQ(b[4] | b[5] << 8, 1);
  EXPECT_EQ(b[14] | b[15] << 8, 6 + 16 + 40 + 3072 + 128 - 22);
  EXPECT_EQ(b[18], 22);
  EXPECT_EQ(b[22], 40);
  EXPECT_EQ(b[30], 64);
}

TEST(Icon, ReadsRowsTopDownAndColoursAs0x00BBGGRR) {
  // 3 x 2 pixels: rows of 9 colour bytes padded to 12, a good test of strides.
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000,
                                         0x123456, 0xFFFFFF, 0x000000};
  const std::vector<int> mask = {0, 1, 0, 1, 1, 0};
  // Both depths give 12-byte rows, but only 24 bits needs padding. At 32 bits MakeIcon leaves the
  // fourth byte at 0, so the expected transparency has to come from the mask alone.
  for (int bpp : {24, 32}) {
    const Bytes file = MakeIcon(3, 2, bpp, colours, mask);
    const Icon icon = ReadIcon(file.data(), file.size());
    EXPECT_EQ(icon.width, 3);
    EXPECT_EQ(icon.height, 2);
    EXPECT_EQ(icon.bits_per_pixel, bpp);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(icon.colour[i]), colours[i]) << bpp << " bpp, pixel " << i;
      EXPECT_EQ(icon.transparent[i], mask[i]) << bpp << " bpp, pixel " << i;
    }
  }
}

TEST(Icon, RejectsTruncatedAndMalformedFiles) {
  const Bytes blank(embedded::blank_ico, embedded::blank_ico + embedded::blank_ico_size);
  auto cut = [&](size_t n) { return Bytes(blank.begin(), blank.begin() + n); };
  auto with16 = [&](size_t at, uint32_t v) {
    Bytes b = blank;
    Put16(b, at, v);
    return b;
  };
  // The image takes 3240 bytes from offset 22. A count of 3241 thus runs one byte past the end,
  // and offset 0xFFFFFFF0 plus 3240 would wrap in 32 bits to 3224, which looks like a place inside
  // the file.
  auto with32 = [&](size_t at, uint32_t v) {
    Bytes b = blank;
    Put32(b, at, v);
    return b;
  };
  Bytes png = blank;
  // The start of the PNG signature replaces the header size field; the rest of the file stays a
  // bitmap icon.
  png[22] = 0x89, png[23] = 'P', png[24] = 'N', png[25] = 'G';

  struct Case {
    const char* what;
    Bytes data;
  } const cases[] = {
      {"empty", {}},
      {"directory cut", cut(5)},
      {"no entry", cut(6)},
      {"entry cut", cut(21)},
      {"header cut", cut(50)},
      {"mask cut", cut(3261)},
      {"colour bits cut", cut(22 + 40 + 3000)},
      {"cursor type", with16(2, 2)},
      {"reserved set", with16(0, 1)},
      {"no images", with16(4, 0)},
      {"offset past the end", with32(18, 4000)},
      {"offset wraps", with32(18, 0xFFFFFFF0u)},
      {"byte count too small", with32(14, 3000)},
      {"byte count too big", with32(14, 3241)},
      {"header size 12", with32(22, 12)},
      {"header size past image", with32(22, 5000)},
      {"height not doubled", with32(30, 32)},
      {"width differs", with32(26, 16)},
      {"two planes", with16(34, 2)},
      {"8 bits with no palette", with16(36, 8)},
      {"RLE compression", with32(38, 1)},
      {"PNG image", png},
  };
  for (const Case& c : cases) {
    // A plain try block, because the message is checked as well as the type. An accepted file is
    // recorded without ending the loop.
    try {
      ReadIcon(c.data.empty() ? nullptr : c.data.data(), c.data.size());
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& e) {
      // rfind from position 0 can match only at the start, so this tests for the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("icon: ", 0), 0u) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace tw
