// tarnwick-fontbake: renders a bitmap strike of a font file, without
// anti-aliasing, into a C++ source defining tw::FixedFont(): 256 fixed cells
// indexed by the 8-bit character code (code page 1251 above 0x7F), every glyph
// on the strike's baseline. The program links the generated source and never
// opens a font file itself.
//
//   tarnwick-fontbake --font FILE --out FILE.cpp [--cell WxH] [--preview FILE.pgm]
//
// --cell picks the strike closest to W x H (default 8x15: the closest is the
// 8 x 16 strike of Terminus); --preview also writes the 256 cells as a 16 x 16
// grid of black glyphs on white, for looking at.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Unicode for codes 0x80 to 0xFF of Windows code page 1251; 0 where the code
// page leaves the code undefined (0x98).
constexpr uint16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

uint32_t CodePoint(int code) {
  return code < 0x80 ? static_cast<uint32_t>(code) : kCp1251High[code - 0x80];
}

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "tarnwick-fontbake: " << why
            << "; usage: tarnwick-fontbake --font FILE --out FILE.cpp [--cell WxH] "
               "[--preview FILE.pgm]\n";
  std::exit(2);
}

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "tarnwick-fontbake: " << why << "\n";
  std::exit(1);
}

bool ParseCell(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i != x && (s[i] < '0' || s[i] > '9')) return false;
  if (x > 3 || s.size() - x - 1 > 3) return false;
  *w = std::atoi(s.substr(0, x).c_str());
  *h = std::atoi(s.substr(x + 1).c_str());
  return *w > 0 && *h > 0;
}

struct Options {
  std::string font, out, preview;
  int want_w = 8, want_h = 15;
};

Options Parse(int argc, char** argv) {
  Options o;
  bool have_cell = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "--font" && o.font.empty()) {
      o.font = value();
    } else if (a == "--out" && o.out.empty()) {
      o.out = value();
    } else if (a == "--preview" && o.preview.empty()) {
      o.preview = value();
    } else if (a == "--cell" && !have_cell) {
      if (!ParseCell(value(), &o.want_w, &o.want_h)) Usage("bad cell size");
      have_cell = true;
    } else {
      Usage("unexpected argument '" + a + "'");
    }
  }
  if (o.font.empty() || o.out.empty()) Usage("--font and --out are required");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = Parse(argc, argv);

  FT_Library lib;
  if (FT_Init_FreeType(&lib)) Fail("cannot start FreeType");
  FT_Face face;
  if (FT_New_Face(lib, opt.font.c_str(), 0, &face)) Fail("cannot open font '" + opt.font + "'");
  if (face->num_fixed_sizes <= 0) Fail("'" + opt.font + "' has no bitmap strikes");
  // The generated source and the lines below name the font by its family.
  if (face->family_name == nullptr || *face->family_name == '\0')
    Fail("'" + opt.font + "' has no family name");
  const std::string family = face->family_name;

  // The strike whose cell is closest to the wanted one; the first on ties.
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    const long d = std::labs(s.width - opt.want_w) + std::labs(s.height - opt.want_h);
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  if (FT_Select_Size(face, best)) Fail("'" + opt.font + "': cannot select its strike");
  const int cell_w = face->available_sizes[best].width;
  const int cell_h = face->available_sizes[best].height;
  // A cell with no rows or columns has no bits to hold: the program would
  // draw no counter.
  if (cell_w <= 0 || cell_h <= 0)
    Fail("'" + opt.font + "': its closest strike is " + std::to_string(cell_w) + "x" +
         std::to_string(cell_h) + ", with no pixels");
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int bpr = (cell_w + 7) / 8;

  std::vector<uint8_t> bits(static_cast<size_t>(256) * cell_h * bpr, 0);
  std::vector<bool> has_glyph(256, false);
  int missing = 0;
  for (int code = 0; code < 256; ++code) {
    const uint32_t cp = CodePoint(code);
    const FT_UInt gi = cp ? FT_Get_Char_Index(face, cp) : 0;
    if (gi == 0) {  // no glyph: the cell stays blank
      if (cp >= 0x20 && cp != 0x7F) ++missing;
      continue;
    }
    if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
      Fail("'" + opt.font + "': cannot render the glyph for code " + std::to_string(code));
    has_glyph[code] = true;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows > 0)
      Fail("'" + opt.font + "': the glyph for code " + std::to_string(code) +
           " is not a 1-bit bitmap");
    if ((g->advance.x >> 6) != cell_w)
      Fail("'" + opt.font + "': the glyph for code " + std::to_string(code) +
           " does not advance by the cell width");
    uint8_t* cell = &bits[static_cast<size_t>(code) * cell_h * bpr];
    for (int r = 0; r < static_cast<int>(bm.rows); ++r) {
      const int y = ascent - g->bitmap_top + r;  // on the baseline
      if (y < 0 || y >= cell_h) continue;
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < static_cast<int>(bm.width); ++c) {
        const int x = g->bitmap_left + c;
        if (x < 0 || x >= cell_w) continue;
        if (src[c >> 3] & (0x80 >> (c & 7))) cell[y * bpr + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
  }

  // What the frame-rate counter writes ("-123 fps"): a font without these
  // would leave the counter blank.
  for (const char c : std::string("0123456789- fps"))
    if (!has_glyph[static_cast<unsigned char>(c)])
      Fail("'" + opt.font + "' has no glyph for '" + std::string(1, c) +
           "', which the frame-rate counter writes");

  std::ostringstream o;
  o << "// Generated by tarnwick-fontbake from " << family << " " << cell_w << "x" << cell_h
    << "; do not edit.\n"
    << "#include \"raster/font.h\"\n\nnamespace tw {\n\nnamespace {\n\n"
    << "const uint8_t kFixedBits[256 * " << cell_h * bpr << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    o << "    // 0x" << std::hex << code << std::dec << " U+" << std::hex << CodePoint(code)
      << std::dec << "\n   ";
    for (int i = 0; i < cell_h * bpr; ++i) {
      char buf[8];
      std::snprintf(buf, sizeof buf, " 0x%02x,",
                    bits[static_cast<size_t>(code) * cell_h * bpr + i]);
      o << buf;
    }
    o << "\n";
  }
  o << "};\n\n}  // namespace\n\n"
    << "const BitmapFont& FixedFont() {\n"
    << "  static const BitmapFont font{" << cell_w << ", " << cell_h << ", kFixedBits};\n"
    << "  return font;\n}\n\n}  // namespace tw\n";

  // Write through a temporary so that a failed run leaves no half file.
  const std::string tmp = opt.out + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << o.str();
    if (!f.flush()) Fail("cannot write '" + tmp + "'");
  }
  if (std::rename(tmp.c_str(), opt.out.c_str()) != 0) Fail("cannot write '" + opt.out + "'");

  if (!opt.preview.empty()) {
    const int pw = 16 * (cell_w + 1) + 1, ph = 16 * (cell_h + 1) + 1;
    std::vector<uint8_t> img(static_cast<size_t>(pw) * ph, 160);  // grey grid lines
    for (int code = 0; code < 256; ++code) {
      const int ox = (code % 16) * (cell_w + 1) + 1, oy = (code / 16) * (cell_h + 1) + 1;
      const uint8_t* cell = &bits[static_cast<size_t>(code) * cell_h * bpr];
      for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x)
          img[static_cast<size_t>(oy + y) * pw + ox + x] =
              (cell[y * bpr + (x >> 3)] & (0x80 >> (x & 7))) ? 0 : 255;
    }
    std::ofstream f(opt.preview, std::ios::binary);
    f << "P5\n" << pw << " " << ph << "\n255\n";
    f.write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
    if (!f.flush()) Fail("cannot write '" + opt.preview + "'");
  }

  std::cerr << "tarnwick-fontbake: " << family << " " << cell_w << "x" << cell_h << ", ascent "
            << ascent << ", " << missing << " printable codes without a glyph\n";
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
