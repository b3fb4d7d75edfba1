// Software surfaces: fixed-size 32-bit RGB pictures with the drawing state
// (back, fore and fill colour, font) and the raster operations that the rest
// of the program draws with. Pixels hold colours as 0x00BBGGRR, the same
// packing as Colour, so a colour is written to the image unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw {

using Colour = int32_t;  // red + 256 * green + 65536 * blue

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

enum RasterOp { SRCCOPY, SRCAND, SRCPAINT, SRCINVERT };

struct BitmapFont;  // platform/font.h

// Whether drawing into a surface may be held back and done later, row by
// row (see BitBlt). Not on Windows, where the C++ runtime's thread-local
// storage is emulated, a call on every access, and its destructors do not run
// when a thread ends.
#if defined(_WIN32)
#define TW_HOLD_COPIES 0
#else
#define TW_HOLD_COPIES 1
#endif

class Surface;

namespace detail {
// The surface this thread holds drawing for, or null. Every access to
// pixels goes through one of the calls below while it is set.
extern thread_local constinit const Surface* held_dest;
// Before an access to the whole store of s (write: it may change).
void BeforeStore(const Surface* s, bool write);
// Before an access to row y of s only.
void BeforeRow(const Surface* s, int y, bool write);
// Row y of the held surface as it stands, without writing it to the store.
const uint32_t* HeldRow(int y);
}  // namespace detail

class Surface {
 public:
  Surface(int width, int height);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Distance between rows, in pixels (>= Width()).
  int Pitch() const { return pitch_; }
  // Row y of the store, the rows after it one Pitch() apart: the whole store
  // is brought up to date first.
  uint32_t* Row(int y) {
#if TW_HOLD_COPIES
    if (detail::held_dest != nullptr) detail::BeforeStore(this, true);
#endif
    return RawRow(y);
  }
  const uint32_t* Row(int y) const {
#if TW_HOLD_COPIES
    if (detail::held_dest != nullptr) detail::BeforeStore(this, false);
#endif
    return RawRow(y);
  }
  // Row y alone, brought up to date, to read or write within that row.
  uint32_t* OneRow(int y) {
#if TW_HOLD_COPIES
    if (detail::held_dest != nullptr) detail::BeforeRow(this, y, true);
#endif
    return RawRow(y);
  }
  // Row y as it stands, for reading only; nothing is written to the store.
  // The pixels may be in a buffer of this thread's that the next call into
  // the surfaces reuses: read them before drawing anything.
  const uint32_t* ReadRow(int y) const {
#if TW_HOLD_COPIES
    if (detail::held_dest == this) return detail::HeldRow(y);
#endif
    return RawRow(y);
  }
  uint32_t Pixel(int x, int y) const {
#if TW_HOLD_COPIES
    if (detail::held_dest != nullptr) detail::BeforeRow(this, y, false);
#endif
    return RawRow(y)[x];
  }
  void SetPixel(int x, int y, uint32_t c) { OneRow(y)[x] = c; }
  bool Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // Drawing state, set through the free functions below.
  Colour back_color = 0;
  Colour fore_color = 0;
  Colour fill_color = 0;
  bool fill_solid = false;  // false: polygons get an outline only
  const BitmapFont* font = nullptr;

 private:
  friend void BitBlt(Surface&, int, int, int, int, const Surface&, int, int, RasterOp);
  friend struct HeldDrawing;
  uint32_t* RawRow(int y) const { return pixels_ + static_cast<size_t>(y) * pitch_; }

  int width_;
  int height_;
  int pitch_;
  struct Free {
    Free() noexcept : align(64) {}
    explicit Free(size_t a) noexcept : align(a) {}
    size_t align;  // what the storage was allocated with
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t, Free> storage_;
  uint32_t* pixels_;
};

// Sets the back colour and clears the whole image to it, the padding between
// rows included. The clear is held, like the transfers of BitBlt (see there),
// and written row by row together with the drawing that follows it.
void SetBackColor(Surface& s, Colour c);
void SetForeColor(Surface& s, Colour c);
Colour GetForeColor(const Surface& s);
void SetFillColor(Surface& s, Colour c);

// One-pixel line from (x1, y1) to (x2, y2), both end points drawn, in the fore
// colour. The end points are rounded to whole pixels (halves to even); the line
// steps along its major axis and rounds the other coordinate to the nearest
// pixel, exact halves going to the smaller one. Pixels outside the surface are
// dropped; coordinates that are not finite or beyond 32-bit pixels draw nothing.
void DrawLine(Surface& s, float x1, float y1, float x2, float y2);

// Filled polygon: the pixels whose integer points (x, y) lie inside (even-odd
// rule; a point on a top or left edge is inside, on a bottom or right edge
// outside; pixel (x, y) is sampled at (x, y), not at its centre) take the
// fill colour when the fill is solid, then the closed outline is drawn with
// DrawLine's rasterization in the fore colour. Clipped to the surface.
void Polygon(Surface& s, const Point* points, int count);

// Text with the surface's font, top-left of the character cells at (x, y), in
// the fore colour on a transparent background. Draws nothing without a font.
void TextOutA(Surface& s, int x, int y, const char* text, int length);

// Block transfer of a width x height rectangle from src at (sx, sy) to dest at
// (x, y), per pixel on the bits: SRCCOPY d = s, SRCAND d &= s, SRCPAINT d |= s,
// SRCINVERT d ^= s. Clipped against both surfaces for any rectangle; touches
// nothing outside either. Overlapping rectangles on one surface behave as if
// the source were read before anything is written.
//
// Held drawing. A narrow SRCCOPY between two surfaces (the wave's strips)
// opens a list of held drawing for its destination, and so does
// SetBackColor's clear; the transfers into that surface from others that
// follow join it, as the trail's stamps do, and so does text drawn into it.
// Nothing is written until the pixels are needed, and then row by row across
// the whole list, so that each row is fetched once and finished while in
// cache: row y when it alone is read or written (Pixel, SetPixel, OneRow,
// polygon spans), the whole store for Row() and any other drawing into it,
// and before a source of the list is written or destroyed, when a transfer
// opens a list elsewhere, and when the thread ends. A clear of the held
// surface drops what it would cover. ReadRow and a transfer out of the held
// surface read its rows as they stand without writing them: a frame that is
// composed and then presented need never be written to its store at all.
// Whatever reads the pixels finds what one call after the other would have
// left. Only pointers kept from Row() see the store as it was: read them
// after calling Row() again, and write through them before drawing more.
// What a thread holds is its own: another thread sees it once the drawing
// thread has written it (by any access to the store of that surface, or by
// ending).
void BitBlt(Surface& dest, int x, int y, int width, int height,
            const Surface& src, int sx, int sy, RasterOp op);

// An indexed set of surfaces grown from a template element 0.
class SurfaceArray {
 public:
  // Element 0 is made with the given size; the caller sets its state.
  SurfaceArray(int width, int height);
  Surface& operator()(int index) { return *elements_.at(index); }
  const Surface& operator()(int index) const { return *elements_.at(index); }
  int UpperIndex() const { return static_cast<int>(elements_.size()) - 1; }
  // Adds element `index` (must be UpperIndex() + 1) with element 0's size,
  // colours, fill and font, its image blank in its back colour.
  void AddElement(int index);

 private:
  std::vector<std::unique_ptr<Surface>> elements_;
};

}  // namespace tw
