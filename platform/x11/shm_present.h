// Presenting frames on an X11 window through two shared-memory images used
// in turn: each frame's rows are written straight into the free image in the
// window's pixel order, then put with a completion event and never waited
// for; an image is written again only after the server has said it is done
// with it. The images and the completions go over a connection of this
// present's own, so whoever pumps the window's events never sees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "raster/surface.h"

namespace tw::x11 {

class ShmPresent {
 public:
  // Opens the present for `window` on the X display named `display_name`
  // (as DisplayString gives it). Null, with a one-line reason in `why`, when
  // the display is not on this machine, has no MIT-SHM, the window's visual
  // is not 8 bits a colour in 32-bit pixels, or the server cannot share
  // memory with this process (checked by having it write into a shared image).
  static std::unique_ptr<ShmPresent> Open(const char* display_name, unsigned long window,
                                          std::string* why);
  ~ShmPresent();
  ShmPresent(const ShmPresent&) = delete;
  ShmPresent& operator=(const ShmPresent&) = delete;

  // Puts the top-left frame_w x frame_h pixels of `frame` on the window,
  // window_w x window_h client pixels, placed by FitFrame. Returns false when
  // the images cannot be made for that size or the server refused a request:
  // the caller presents some other way from then on.
  bool Present(const Surface& frame, int32_t frame_w, int32_t frame_h, int32_t window_w,
               int32_t window_h);

  // The same present in three steps, for a frame handed over a band of rows
  // at a time while it is drawn: Start takes the free image (waiting for it
  // if both are still on the server) and places the frame in it; WriteRows
  // writes rows [row_begin, row_end) of the frame into it, the bands in
  // order from row 0 to the frame's last; Finish puts it on the window.
  // Start and Finish return false as Present does; after a false Start,
  // neither of the others is called.
  bool Start(int32_t frame_w, int32_t frame_h, int32_t window_w, int32_t window_h);
  void WriteRows(const Surface& frame, int32_t row_begin, int32_t row_end);
  bool Finish();

  // Waits until the server has finished every put (as the destructor does).
  void Wait();

  // The window's pixel order, for the tests.
  PixelOrder Order() const { return order_; }

  struct Connection;  // to the server, with what it said (shm_present.cpp)

 private:
  struct Image;
  ShmPresent();
  bool MakeImages(int32_t w, int32_t h);
  void FreeImages();
  // Handles the completions that have come; with wait_for >= 0, waits
  // until that image is free (or gives up on it after a long silence).
  void Collect(int wait_for);

  std::unique_ptr<Connection> c_;
  std::unique_ptr<Image> images_[2];
  int next_ = 0;
  // The image that Start took, its placement, and whether its rows are
  // written whole (its border not yet in place for that placement).
  Image* writing_ = nullptr;
  PresentGeometry placed_;
  bool whole_ = true;
  int32_t w_ = 0, h_ = 0;
  PixelOrder order_ = PixelOrder::kXRGB;
};

}  // namespace tw::x11
