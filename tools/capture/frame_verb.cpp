// tarnwick-capture frame [--phase P] [--mouse X,Y] [--trail X,Y] [--noblur]
//                        [--fps N] [--format png|ppm] OUT
// Composes the frame that the loop presents with that state (Trail[1] is the
// --trail position) and writes its 640 x 480 picture.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "raster/font.h"
#include "raster/surface.h"
#include "render/frame_loop.h"
#include "render/frame_rows.h"
#include "tools/capture/image_out.h"
#include "tools/capture/verbs.h"
#include "window/started_scene.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-capture frame [--phase P] [--mouse X,Y] [--trail X,Y] [--noblur] "
    "[--fps N] [--format png|ppm] OUT";

// Ties every complaint to this verb's usage text, so callers can return the result directly as the
// exit status.
int Usage(const std::string& why) { return capture::UsageError(kUsage, why); }

// A whole 32-bit decimal number with at most one sign, '+' or '-'.
bool ParseInt(std::string_view text, int32_t* out) {
  // from_chars reads a '-' but no '+': take the '+' here, and nothing that
  // from_chars would read as a second sign after it.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  *out = v;
  return true;
}

bool ParsePoint(std::string_view text, tw::Point* out) {
  const size_t comma = text.find(',');
  // Splits at the first comma only. In "10,20,30" the second part is "20,30", which ParseInt
  // refuses because of the leftover text.
  if (comma == std::string_view::npos) return false;
  tw::Point p;
  if (!ParseInt(text.substr(0, comma), &p.x) || !ParseInt(text.substr(comma + 1), &p.y))
    return false;
  *out = p;
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  // The size test must come first: with a shorter s the unsigned subtraction would wrap around.
  // The match is case-sensitive.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int RunFrameVerb(int argc, char** argv) {
  tw::LoopState state;
  int16_t no_blur = 0;
  bool format_given = false;
  capture::ImageFormat format = capture::ImageFormat::kPng;
  std::string out;
  bool have_out = false;

  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--noblur") {
      no_blur = -1;
    } else if (arg == "--phase" || arg == "--fps") {
      if (!has_value) return Usage(arg + " needs a value");
      int32_t v;
      if (!ParseInt(argv[++i], &v)) return Usage(arg + " takes a 32-bit integer");
      (arg == "--phase" ? state.Phase : state.Fps) = v;
    } else if (arg == "--mouse" || arg == "--trail") {
      if (!has_value) return Usage(arg + " needs a value");
      tw::Point p;
      if (!ParsePoint(argv[++i], &p)) return Usage(arg + " takes X,Y in 32-bit integers");
      (arg == "--mouse" ? state.MousePos : state.Trail[1]) = p;
    } else if (arg == "--format") {
      if (!has_value) return Usage("--format needs a value");
      if (!capture::ParseFormat(argv[++i], &format)) return Usage("--format is png or ppm");
      format_given = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      if (have_out) return Usage("one output file only");
      out = arg;
      have_out = true;
    }
  }
  if (!have_out || out.empty()) return Usage("no output file");
  if (!format_given && EndsWith(out, ".ppm")) format = capture::ImageFormat::kPpm;

  tw::StartedScene scene;

  const tw::FrameParts parts{scene.Q, scene.W, scene.bank, no_blur};
  tw::ComposeFrame(parts, state);

  std::string error;
  if (!capture::WriteImage(out, scene.Q, 0, 0, 640, 480, format, &error))
    return capture::Fail(error);
  return 0;
}
