// The program's one way to the photograph: decode the JPEG compiled into it
// (on Windows, win32/photo_pixels.cpp copies pixels a host build decoded).
#include "platform/picture.h"
#include "resources/embedded.h"

namespace tw {

void LoadPhoto(Surface& W) { LoadPicture(W, embedded::photo_jpg, embedded::photo_jpg_size); }

}  // namespace tw
