// The files compiled into the program (see resources/CMakeLists.txt).
#pragma once

namespace tw::embedded {

// The background photograph as 640x480 raw RGB, three bytes a pixel, rows
// from the top: resources/photo.jpg as the build decoded it
// (tools/photo_pixels). resources/photo.h draws it.
extern const unsigned char photo_rgb[];
extern const unsigned long photo_rgb_size;

// The window's pointer: a 32x32 24-bit icon file, every pixel transparent.
extern const unsigned char blank_ico[];
extern const unsigned long blank_ico_size;

}  // namespace tw::embedded
