#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/surface.h"

namespace capture {

enum class ImageFormat { kPng, kPpm };

// Writes the w x h rectangle of `s` at (x, y) (inside the surface) as a
// lossless 8-bit RGB picture. Returns false with a one-line reason in *error.
bool WriteImage(const std::string& path, const tw::Surface& s, int x, int y, int w, int h,
                ImageFormat format, std::string* error);

// Writes `bytes` to `path`; false with a one-line reason in *error.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// "png" or "ppm"; false for anything else.
bool ParseFormat(const std::string& name, ImageFormat* format);

}  // namespace capture
