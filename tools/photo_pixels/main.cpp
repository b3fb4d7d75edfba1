// tarnwick-photo-pixels --out FILE: decodes the embedded photograph and
// writes its 640x480 pixels as raw RGB, three bytes a pixel, rows from the
// top. A build without a JPEG decoder (the Windows one) embeds this file
// instead of the JPEG, so both builds show the very same pixels.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/surface.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarnwick-photo-pixels --out FILE.rgb\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc && out.empty()) {
      out = argv[++i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  std::vector<unsigned char> rgb;
  try {
    tw::Surface W(kWidth, kHeight);
    tw::LoadPhoto(W);
    rgb.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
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
    return 1;
  }
  return 0;
}
