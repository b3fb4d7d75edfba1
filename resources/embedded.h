// The pictures compiled into the program (see resources/CMakeLists.txt).
#pragma once

namespace tw::embedded {

// The background photograph: a 640x480 progressive JPEG.
extern const unsigned char photo_jpg[];
extern const unsigned long photo_jpg_size;

// The window's pointer: a 32x32 24-bit icon file, every pixel transparent.
extern const unsigned char blank_ico[];
extern const unsigned long blank_ico_size;

}  // namespace tw::embedded
