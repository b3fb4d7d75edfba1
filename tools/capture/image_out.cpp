/*
 * Turns a rectangle of a surface into a complete PNG or binary PPM in memory, then puts it on disk
 * in one go. WriteImage checks the rectangle first, because the row copying below it has no bounds
 * checks of its own. The file is opened only after encoding succeeds, so a bad rectangle or a
 * failed compression leaves an existing file untouched.
 */
#include "tools/capture/image_out.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace capture {
namespace {

// Appends most significant byte first, the order PNG requires: 640 becomes 00 00 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Marked after the length field because the CRC covers the type and data but not the length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

// Pixels are 0x00BBGGRR: red in the low byte.
void RgbRow(const tw::Surface& s, int x, int y, int w, uint8_t* out) {
  const uint32_t* row = s.Row(y) + x;
  for (int i = 0; i < w; ++i) {
    out[3 * i] = static_cast<uint8_t>(row[i]);
    out[3 * i + 1] = static_cast<uint8_t>(row[i] >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(row[i] >> 16);
  }
}

bool Encode(const tw::Surface& s, int x, int y, int w, int h, ImageFormat format,
            std::vector<uint8_t>* out) {
  const size_t stride = static_cast<size_t>(w) * 3;
  // PPM rows follow the text header with no padding or per-row prefix, so row r starts at base +
  // stride * r.
  if (format == ImageFormat::kPpm) {
    char head[64];
    const int n = std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", w, h);
    out->assign(head, head + n);
    const size_t base = out->size();
    out->resize(base + stride * static_cast<size_t>(h));
    for (int r = 0; r < h; ++r) RgbRow(s, x, y + r, w, out->data() + base + stride * r);
    return true;
  }
  // Each PNG row carries one extra leading byte for its filter type. At 640 x 480 that is 1921 *
  // 480 = 922080 bytes.
  std::vector<uint8_t> raw((stride + 1) * h);
  for (int r = 0; r < h; ++r) {
    raw[(stride + 1) * r] = 0;  // filter: none
    RgbRow(s, x, y + r, w, raw.data() + (stride + 1) * r + 1);
  }
  // zlen goes in as the worst-case capacity and comes back as the compressed size, hence the
  // resize afterwards.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  z.resize(zlen);
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out->assign(sig, sig + 8);
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(w));
  Put32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(*out, "IHDR", ihdr);
  Chunk(*out, "IDAT", z);
  Chunk(*out, "IEND", {});
  return true;
}

}  // namespace

bool ParseFormat(const std::string& name, ImageFormat* format) {
  if (name == "png") {
    *format = ImageFormat::kPng;
    return true;
  }
  if (name == "ppm") {
    *format = ImageFormat::kPpm;
    return true;
  }
  // *format is left as it was, so a caller's default survives an unknown name.
  return false;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered data, so a full disk may only show up here. It runs after a short
  // write too, to release the handle.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteImage(const std::string& path, const tw::Surface& s, int x, int y, int w, int h,
                ImageFormat format, std::string* error) {
  // Subtracting from the surface size avoids overflow in x + w. With width 641 and w 640, x may be
  // 0 or 1.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x > s.Width() - w || y > s.Height() - h) {
    *error = "picture rectangle outside the surface";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!Encode(s, x, y, w, h, format, &bytes)) {
    *error = "cannot encode " + path;
    return false;
  }
  return WriteBytes(path, bytes, error);
}

}  // namespace capture
