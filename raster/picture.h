// JPEG decoding into a surface, with libjpeg(-turbo). The program itself
// decodes nothing: the build-time tool tools/photo_pixels turns the committed
// photograph into the pixels that the program embeds (resources/photo.h).
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

// What a JPEG's frame header says about the picture.
struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  int bits_per_sample = 0;
  bool progressive = false;
  bool jfif = false;
  int jfif_major = 0;
  int jfif_minor = 0;
  // Sampling factors of each component, horizontal and vertical (up to 4).
  int h_samp[4] = {};
  int v_samp[4] = {};
};

// Reads the headers of a JPEG held in memory. Throws std::runtime_error when
// the data is not a readable JPEG.
JpegInfo ReadJpegInfo(const unsigned char* jpeg, unsigned long size);

// Decodes the JPEG and draws it into `dest` with its top-left corner at
// (0, 0), pixels as 0x00BBGGRR; parts of the picture outside `dest` are
// dropped and pixels of `dest` outside the picture are left alone. Throws
// std::runtime_error on a corrupt or truncated JPEG; `dest` may then hold
// part of the picture.
void LoadPicture(Surface& dest, const unsigned char* jpeg, unsigned long size);

}  // namespace tw
