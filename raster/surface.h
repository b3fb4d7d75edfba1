// Software surfaces: fixed-size 32-bit RGB pictures with the drawing state
// (back, fore and fill colour, font) and the raster operations that the rest
// of the program draws with. Pixels hold colours as 0x00BBGGRR, the same
// packing as Colour, so a colour is written to the image unchanged.
//
// Every call has drawn all it draws when it returns, and the surfaces keep no
// state beyond their own fields: any thread may read a surface once the
// drawing thread's calls have returned, like any other memory it shares.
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

struct BitmapFont;  // raster/font.h

class Surface {
 public:
  Surface(int width, int height);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Distance between rows, in pixels (>= Width()).
  int Pitch() const { return pitch_; }
  // Row y of the image, the rows after it one Pitch() apart. What a call
  // draws is there when it returns, so a pointer kept from here sees every
  // later call's pixels and may be written between calls.
  uint32_t* Row(int y) { return pixels_ + static_cast<size_t>(y) * pitch_; }
  const uint32_t* Row(int y) const { return pixels_ + static_cast<size_t>(y) * pitch_; }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, uint32_t c) { Row(y)[x] = c; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Drawing state, set through the free functions below.
  Colour back_color = 0;
  Colour fore_color = 0;
  Colour fill_color = 0;
  bool fill_solid = false;  // false: polygons get an outline only
  const BitmapFont* font = nullptr;

 private:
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
// rows included.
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

// Row y of what TextOutA draws with its top at `top`, for code that writes a
// surface row by row: the set bits of cell row y - top of each character, in
// `colour`, on `row`, a row `width` pixels wide. Nothing when y lies outside
// the cells.
void TextRow(uint32_t* row, int width, int y, int x, int top, const BitmapFont& f, const char* text,
             int length, uint32_t colour);

// Block transfer of a width x height rectangle from src at (sx, sy) to dest at
// (x, y), per pixel on the bits: SRCCOPY d = s, SRCAND d &= s, SRCPAINT d |= s,
// SRCINVERT d ^= s. Clipped against both surfaces for any rectangle; touches
// nothing outside either. Overlapping rectangles on one surface behave as if
// the source were read before anything is written. The rectangle is clipped
// once; the rows then run in plain loops.
void BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int sx, int sy,
            RasterOp op);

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
