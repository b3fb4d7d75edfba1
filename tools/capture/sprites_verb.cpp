// tarnwick-capture sprites [--format png|ppm] DIR
// Builds the sprite bank as start-up does and writes both surfaces of every
// slot, 41 x 41, as DIR/DA-K.png and DIR/DP-K.png (or .ppm) for K = 0..24.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "sprites/sprite_bank.h"
#include "tools/capture/image_out.h"
#include "tools/capture/verbs.h"

namespace {

constexpr const char* kUsage = "usage: tarnwick-capture sprites [--format png|ppm] DIR";

int Usage(const std::string& why) { return capture::UsageError(kUsage, why); }

}  // namespace

int RunSpritesVerb(int argc, char** argv) {
  capture::ImageFormat format = capture::ImageFormat::kPng;
  std::string dir;
  bool have_dir = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--format") {
      // Checked before ++i, so a trailing --format is reported rather than reading past the
      // arguments.
      if (i + 1 >= argc) return Usage("--format needs a value");
      if (!capture::ParseFormat(argv[++i], &format)) return Usage("--format is png or ppm");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      if (have_dir) return Usage("one directory only");
      dir = arg;
      have_dir = true;
    }
  }
  if (!have_dir || dir.empty()) return Usage("no output directory");

  std::error_code ec;
  // The error_code overload does not throw; a missing or unreadable path simply yields false. The
  // directory is never created here.
  if (!std::filesystem::is_directory(dir, ec)) return capture::Fail(dir + ": not a directory");

  tw::SpriteBank bank;
  tw::InitDif(bank);
  tw::InitCur(bank);

  const char* ext = format == capture::ImageFormat::kPpm ? ".ppm" : ".png";
  // UpperIndex is the last valid slot, hence <=. The bound comes from DP but also serves DA, so
  // both need the same range.
  for (int k = 0; k <= bank.DP.UpperIndex(); ++k) {
    const struct {
      const char* name;
      const tw::Surface& s;
    } outs[] = {{"DA", bank.DA(k)}, {"DP", bank.DP(k)}};
    for (const auto& o : outs) {
      // With directory "out", k = 3 and PNG, the pair is out/DA-3.png and out/DP-3.png.
      const std::string path = dir + "/" + o.name + "-" + std::to_string(k) + ext;
      std::string error;
      // The first failure ends the run; pictures already written stay in the directory.
      if (!capture::WriteImage(path, o.s, 0, 0, tw::kSpriteSize, tw::kSpriteSize, format, &error))
        return capture::Fail(error);
    }
  }
  return 0;
}
