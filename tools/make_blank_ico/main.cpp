// tarnwick-make-blank-ico OUT: writes the program's pointer image, a 32x32
// 24-bit icon whose every pixel is transparent (colour bits 0, AND mask 1).
// resources/blank.ico was made with it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

int Usage() {
  std::fprintf(stderr, "usage: tarnwick-make-blank-ico OUT.ico\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') return Usage();
  constexpr uint32_t kSide = 32;
  constexpr uint32_t kColourBytes = kSide * kSide * 3;  // 96-byte rows, no padding
  constexpr uint32_t kMaskBytes = kSide * 4;            // 32 bits a row
  constexpr uint32_t kImageBytes = 40 + kColourBytes + kMaskBytes;

  std::vector<unsigned char> ico;
  // ICONDIR: reserved, type 1 (icon), one image.
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, 1);
  // ICONDIRENTRY: 32x32, no palette, 1 plane, 24 bits, size, offset 22.
  ico.push_back(kSide);
  ico.push_back(kSide);
  ico.push_back(0);
  ico.push_back(0);
  Put16(ico, 1);
  Put16(ico, 24);
  Put32(ico, kImageBytes);
  Put32(ico, 6 + 16);
  // BITMAPINFOHEADER: height doubled for the colour and mask bitmaps.
  Put32(ico, 40);
  Put32(ico, kSide);
  Put32(ico, 2 * kSide);
  Put16(ico, 1);
  Put16(ico, 24);
  Put32(ico, 0);  // BI_RGB
  Put32(ico, kColourBytes + kMaskBytes);
  Put32(ico, 0);
  Put32(ico, 0);
  Put32(ico, 0);
  Put32(ico, 0);
  ico.insert(ico.end(), kColourBytes, 0x00);
  ico.insert(ico.end(), kMaskBytes, 0xFF);

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "tarnwick-make-blank-ico: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(ico.data(), 1, ico.size(), f) == ico.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "tarnwick-make-blank-ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
