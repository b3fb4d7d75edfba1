// The JPEG decoder of the build-time photograph tool, and the committed
// photograph it decodes.

// jpeglib.h uses FILE and size_t without declaring them.
#include <stdio.h>

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/picture.h"
#include "raster/surface.h"
#include "resources/embedded.h"
#include "resources/photo.h"

namespace tw {
namespace {

using Bytes = std::vector<unsigned char>;

// The committed photograph, read from the source tree (TW_PHOTO_JPEG).
Bytes Photo() {
  std::ifstream f(TW_PHOTO_JPEG, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + std::string(TW_PHOTO_JPEG));
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A baseline JPEG of w x h pixels from an RGB callback, 4:4:4 at quality 100
// so decoded colours stay within a few steps of the originals.
template <typename F>
Bytes EncodeJpeg(int w, int h, F rgb) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int i = 0; i < 3; ++i)
    cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < w; ++x) rgb(x, y, &row[static_cast<size_t>(x) * 3]);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + out_size);
  std::free(out);
  return result;
}

// 16 x 16: red left half, blue right half, top 8 rows; green below.
void Quadrants(int x, int y, unsigned char* p) {
  p[0] = y < 8 && x < 8 ? 255 : 0;
  p[1] = y >= 8 ? 255 : 0;
  p[2] = y < 8 && x >= 8 ? 255 : 0;
}

bool Near(uint32_t got, uint32_t want) {
  if (got >> 24 != 0) return false;
  for (int shift = 0; shift < 24; shift += 8) {
    const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
    if (g - w > 6 || w - g > 6) return false;
  }
  return true;
}

TEST(Photo, HeaderIsProgressiveJfif101With420Sampling) {
  const Bytes photo = Photo();
  const JpegInfo info = ReadJpegInfo(photo.data(), photo.size());
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.components, 3);
  EXPECT_EQ(info.bits_per_sample, 8);
  EXPECT_TRUE(info.progressive);
  EXPECT_TRUE(info.jfif);
  EXPECT_EQ(info.jfif_major, 1);
  EXPECT_EQ(info.jfif_minor, 1);
  EXPECT_EQ(info.h_samp[0], 2);
  EXPECT_EQ(info.v_samp[0], 2);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(info.h_samp[i], 1) << i;
    EXPECT_EQ(info.v_samp[i], 1) << i;
  }
}

TEST(Photo, EmbeddedPixelsAreTheCommittedJpegDecoded) {
  // What the program draws is exactly what the decoder makes of the
  // committed file, so a stale or wrong photo.rgb in the build fails here.
  const Bytes jpeg = Photo();
  Surface decoded(kPhotoWidth, kPhotoHeight), loaded(kPhotoWidth, kPhotoHeight);
  SetBackColor(decoded, 0x00ABCDEF);
  SetBackColor(loaded, 0x00123456);
  LoadPicture(decoded, jpeg.data(), jpeg.size());
  LoadPhoto(loaded);
  int mismatches = 0;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) mismatches += decoded.Pixel(x, y) != loaded.Pixel(x, y);
  EXPECT_EQ(mismatches, 0);
}

TEST(Picture, OrientationAndChannelOrder) {
  const Bytes jpeg = EncodeJpeg(16, 16, Quadrants);
  Surface s(20, 18);
  SetBackColor(s, 0x00123456);
  LoadPicture(s, jpeg.data(), jpeg.size());
  // clang-format off
  struct Case { int x, y; uint32_t want; } const cases[] = {
      {2, 2, 0x000000FF},    // red, top-left
      {13, 2, 0x00FF0000},   // blue, top-right
      {2, 13, 0x0000FF00},   // green, bottom
      {13, 13, 0x0000FF00},
      {16, 3, 0x00123456},   // right of the picture: untouched
      {3, 16, 0x00123456},   // below it: untouched
      {19, 17, 0x00123456},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_TRUE(Near(s.Pixel(c.x, c.y), c.want))
        << c.x << "," << c.y << ": got 0x" << std::hex << s.Pixel(c.x, c.y);
}

TEST(Picture, ClipsToASmallerSurface) {
  const Bytes jpeg = EncodeJpeg(16, 16, Quadrants);
  Surface s(5, 3);
  LoadPicture(s, jpeg.data(), jpeg.size());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(Near(s.Pixel(x, y), 0x000000FF)) << x << "," << y;
}

TEST(Picture, BadOrTruncatedDataThrows) {
  const Bytes photo = Photo();
  auto prefix = [&](size_t n) { return Bytes(photo.begin(), photo.begin() + n); };
  auto patched = [&](size_t at, std::initializer_list<unsigned char> with) {
    Bytes b = photo;
    size_t i = at;
    for (unsigned char c : with) b.at(i++) = c;
    return b;
  };
  // Offset of the frame header (SOF2) of the photograph.
  size_t sof = 0;
  for (size_t i = 2; i + 1 < photo.size(); ++i)
    if (photo[i] == 0xFF && photo[i + 1] == 0xC2) {
      sof = i;
      break;
    }
  ASSERT_NE(sof, 0u);

  struct Case {
    const char* what;
    Bytes data;
    bool header_fails;  // whether the headers alone already show the fault
  } const cases[] = {
      {"empty", {}, true},
      {"two bytes", prefix(2), true},
      {"cut in the headers", prefix(100), true},
      {"cut after the frame header", prefix(sof + 40), true},
      {"cut in the first scan", prefix(photo.size() / 10), false},
      {"cut half-way", prefix(photo.size() / 2), false},
      {"end marker missing", prefix(photo.size() - 2), false},
      {"not a JPEG", Bytes(embedded::blank_ico, embedded::blank_ico + embedded::blank_ico_size),
       true},
      {"zero components", patched(sof + 9, {0}), true},
      {"zero width", patched(sof + 7, {0, 0}), true},
      {"12-bit samples", patched(sof + 4, {12}), true},
  };
  for (const Case& c : cases) {
    Surface s(641, 481);
    const unsigned char* p = c.data.empty() ? nullptr : c.data.data();
    EXPECT_THROW(LoadPicture(s, p, c.data.size()), std::runtime_error) << c.what;
    if (c.header_fails) {
      EXPECT_THROW(ReadJpegInfo(p, c.data.size()), std::runtime_error) << c.what;
    }
  }
}

TEST(Picture, GarbledScanDataNeverCrashes) {
  // Overwriting bytes inside the entropy-coded data may or may not be
  // detected, but it must end in a decoded picture or a runtime_error.
  const Bytes photo = Photo();
  int thrown = 0;
  for (size_t at = 700; at + 64 < photo.size(); at += photo.size() / 23) {
    for (unsigned char fill : {0x00, 0xFF, 0x5A}) {
      Bytes b = photo;
      for (size_t i = at; i < at + 48; ++i) b[i] = fill;
      Surface s(641, 481);
      try {
        LoadPicture(s, b.data(), b.size());
      } catch (const std::runtime_error&) {
        ++thrown;
      }
    }
  }
  EXPECT_GT(thrown, 0);
}

}  // namespace
}  // namespace tw
