// A reader for Windows icon (.ico) files holding uncompressed 24- or 32-bit
// images: the window turns the program's blank icon into its pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/surface.h"

namespace tw {

struct Icon {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  // Row-major from the top-left pixel, width * height entries each.
  std::vector<uint8_t> transparent;  // 1 where the AND mask bit is set
  std::vector<Colour> colour;        // 0x00BBGGRR from the colour (XOR) bits
};

// Parses the first image of an icon file held in memory. Throws
// std::runtime_error naming what is wrong when the data is not a well-formed
// icon file or its first image is of a kind this reader does not handle
// (palette images, PNG-compressed images).
Icon ReadIcon(const unsigned char* data, unsigned long size);

}  // namespace tw
