// Icon file layout, all little-endian:
//   ICONDIR (6 bytes): reserved 0, type 1, image count
//   ICONDIRENTRY (16 bytes each): width, height (0 meaning 256), colour
//     count, reserved, planes, bits per pixel, byte size, offset of the image
//   image: BITMAPINFOHEADER (40 bytes) with twice the icon's height (colour
//     rows then mask rows), the colour rows bottom-up, then the 1-bit AND
//     mask rows bottom-up; every row padded to a multiple of 4 bytes.
#include "raster/icon.h"

#include <stdexcept>
#include <string>

namespace tw {
namespace {

// Throws, so a check in ReadIcon that fails ends the parse there, and the lines after it may rely
// on what it tested.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("icon: " + what); }

uint32_t U16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
// Bytes are widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24 would
// overflow int.
uint32_t U32(const unsigned char* p) {
  return U16(p) | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Bitmap sizes are signed in the file; a negative height stays negative here and so fails the size
// comparison in ReadIcon.
int32_t S32(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }

constexpr unsigned long kDirSize = 6;
constexpr unsigned long kEntrySize = 16;
constexpr unsigned long kInfoHeaderSize = 40;

}  // namespace

Icon ReadIcon(const unsigned char* data, unsigned long size) {
  if (data == nullptr || size < kDirSize) Fail("file too short for the icon directory");
  if (U16(data) != 0 || U16(data + 2) != 1) Fail("not an icon file (bad directory header)");
  const uint32_t count = U16(data + 4);
  if (count == 0) Fail("the directory lists no image");
  // Every listed entry must be present, though only the first is read. The count is at most 65535,
  // so the product cannot overflow.
  if (size < kDirSize + kEntrySize * count) Fail("file too short for its directory entries");

  const unsigned char* entry = data + kDirSize;
  const int width = entry[0] == 0 ? 256 : entry[0];
  const int height = entry[1] == 0 ? 256 : entry[1];
  const uint32_t bytes = U32(entry + 8);
  const uint32_t offset = U32(entry + 12);
  // Written as a subtraction because offset + bytes could wrap in 32 bits; testing offset first
  // keeps size - offset from wrapping.
  if (offset > size || bytes > size - offset) Fail("image data lies outside the file");
  // This makes the signature and header field reads below stay inside the image.
  if (bytes < kInfoHeaderSize) Fail("image too short for its bitmap header");

  const unsigned char* img = data + offset;
  // Tested before the header size, which would otherwise be read from these same four bytes and
  // give a misleading error.
  if (img[0] == 0x89 && img[1] == 'P' && img[2] == 'N' && img[3] == 'G')
    Fail("PNG-compressed images are not supported");
  const uint32_t header_size = U32(img);
  if (header_size < kInfoHeaderSize || header_size > bytes) Fail("bad bitmap header size");
  const int32_t bmp_width = S32(img + 4);
  const int32_t bmp_height = S32(img + 8);
  const uint32_t planes = U16(img + 12);
  const uint32_t bpp = U16(img + 14);
  const uint32_t compression = U32(img + 16);
  if (bmp_width != width || bmp_height != 2 * height)
    Fail("bitmap size " + std::to_string(bmp_width) + "x" + std::to_string(bmp_height) +
         " does not match the directory's " + std::to_string(width) + "x" + std::to_string(height) +
         " (height doubled)");
  if (planes != 1) Fail("bitmap must have one plane");
  if (compression != 0) Fail("compressed bitmaps are not supported");
  if (bpp != 24 && bpp != 32)
    Fail(std::to_string(bpp) + " bits per pixel not supported (24 or 32 only)");

  // Rounds the row's bits up to whole 32-bit words: 17 pixels at 24 bits are 408 bits, 13 words,
  // 52 bytes.
  const uint64_t colour_stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  const uint64_t mask_stride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t need = header_size + colour_stride * height + mask_stride * height;
  // The pixel loops do no bounds checks of their own; they depend on this one.
  if (need > bytes)
    Fail("image holds " + std::to_string(bytes) + " bytes, its bitmap needs " +
         std::to_string(need));

  Icon icon;
  icon.width = width;
  icon.height = height;
  icon.bits_per_pixel = static_cast<int>(bpp);
  icon.transparent.resize(static_cast<size_t>(width) * height);
  icon.colour.resize(static_cast<size_t>(width) * height);
  const unsigned char* colour_bits = img + header_size;
  const unsigned char* mask_bits = colour_bits + colour_stride * height;
  const int step = static_cast<int>(bpp / 8);
  for (int y = 0; y < height; ++y) {
    // Both bitmaps store the bottom row first.
    const unsigned char* crow = colour_bits + colour_stride * (height - 1 - y);
    const unsigned char* mrow = mask_bits + mask_stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      // With 32-bit pixels the step passes over the fourth byte, so transparency comes from the
      // mask alone.
      const unsigned char* p = crow + x * step;  // blue, green, red
      const size_t i = static_cast<size_t>(y) * width + x;
      // Red moves to the low byte: file bytes 10 20 30 (hex) become 0x00102030.
      icon.colour[i] =
          static_cast<Colour>(uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16);
      // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
      icon.transparent[i] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return icon;
}

}  // namespace tw
