// tarnwick-photo-pixels --in FILE.jpg --out FILE.rgb: decodes the
// photograph and writes its 640x480 pixels as raw RGB, three bytes a pixel,
// rows from the top. Every build runs it (or, cross-compiling, takes its
// output from a host build) and compiles the pixels into the program, so
// every build shows the very same pixels and none decodes a JPEG at run
// time.
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/picture.h"
#include "raster/surface.h"
#include "resources/photo.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarnwick-photo-pixels --in FILE.jpg --out FILE.rgb\n");
  return 2;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot read " + path);
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw std::runtime_error("cannot read " + path);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--in") == 0 && i + 1 < argc && in.empty()) {
      in = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc && out.empty()) {
      out = argv[++i];
    } else {
      return Usage();
    }
  }
  if (in.empty() || out.empty()) return Usage();

  std::vector<unsigned char> rgb;
  try {
    const std::vector<unsigned char> jpeg = ReadFile(in);
    const tw::JpegInfo info = tw::ReadJpegInfo(jpeg.data(), jpeg.size());
    if (info.width != tw::kPhotoWidth || info.height != tw::kPhotoHeight)
      throw std::runtime_error(in + " is " + std::to_string(info.width) + "x" +
                               std::to_string(info.height) + ", not 640x480");
    tw::Surface W(tw::kPhotoWidth, tw::kPhotoHeight);
    tw::LoadPicture(W, jpeg.data(), jpeg.size());
    rgb.reserve(static_cast<size_t>(tw::kPhotoWidth) * tw::kPhotoHeight * 3);
    for (int y = 0; y < tw::kPhotoHeight; ++y) {
      for (int x = 0; x < tw::kPhotoWidth; ++x) {
        const uint32_t c = W.Pixel(x, y);  // 0x00BBGGRR
        rgb.push_back(static_cast<unsigned char>(c & 0xFF));
        rgb.push_back(static_cast<unsigned char>(c >> 8 & 0xFF));
        rgb.push_back(static_cast<unsigned char>(c >> 16 & 0xFF));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnwick-photo-pixels: %s\n", e.what());
    return 1;
  }
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "tarnwick-photo-pixels: cannot write %s\n", out.c_str());
    return 1;
  }
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "tarnwick-photo-pixels: cannot write %s\n", out.c_str());
    std::remove(out.c_str());
    return 1;
  }
  return 0;
}
