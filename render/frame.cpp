/*
 * Formats the frame-rate text and composes a frame in Q by whole calls, ComposeFrame's fallback
 * when its plan does not fit.
 */
#include "render/frame.h"

#include <array>
#include <charconv>
#include <cstring>

#include "helpers/mainm.h"
#include "render/trail.h"
#include "render/wave.h"

namespace tw {

std::string_view FpsText(int32_t Fps, std::array<char, 16>& buf) {
  // Formatted on the stack, since this runs every frame.
  const auto r = std::to_chars(buf.data(), buf.data() + 11, Fps);
  // At most 11 characters precede these 4, so 16 suffice; no terminator is written, and the view
  // lives only as long as buf.
  std::memcpy(r.ptr, " fps", 4);
  return std::string_view(buf.data(), static_cast<size_t>(r.ptr + 4 - buf.data()));
}

void ComposeFrameByCalls(const FrameParts& f, const LoopState& s) {
  SetBackColor(f.Q, 0);
  DrawWave(f.Q, f.W, s.Phase);
  DrawTrail(f.Q, f.bank, s.MousePos, s.Trail[1], f.NoBlur);
  std::array<char, 16> text;
  PrintAt(f.Q, kFpsTextAt.x, kFpsTextAt.y, FpsText(s.Fps, text));
}

}  // namespace tw
