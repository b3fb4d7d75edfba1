// The monitor layout of an X screen as RandR 1.2 describes it, and the
// arithmetic on it that needs no server: which monitor holds a point, the
// layout with one monitor switched to another mode, the order of the calls
// that turn one layout into another, and the layout as one line of text for
// the guardian. The calls themselves are in randr.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::x11 {

// RandR's rotation bits that swap a mode's width and height on the screen.
constexpr uint32_t kRotate0 = 1, kRotate90 = 2, kRotate270 = 8;

// One CRTC, the part of the hardware that drives a monitor: the mode it
// shows (0: off), where on the screen, turned how, through which outputs.
struct CrtcState {
  uint32_t id = 0;
  uint32_t mode = 0;
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;  // on the screen, after the rotation
  uint32_t rotation = kRotate0;
  std::vector<uint32_t> outputs;

  bool On() const { return mode != 0; }
  // The same setting: mode, place, rotation and outputs.
  bool SameSetting(const CrtcState& o) const {
    return mode == o.mode &&
           (mode == 0 || (x == o.x && y == o.y && rotation == o.rotation && outputs == o.outputs));
  }
  friend bool operator==(const CrtcState&, const CrtcState&) = default;
};

// The whole layout: the screen's size, every CRTC and the primary output.
struct ScreenLayout {
  int32_t width = 0, height = 0;
  int32_t width_mm = 0, height_mm = 0;
  uint32_t primary = 0;  // output; 0 for none
  std::vector<CrtcState> crtcs;

  const CrtcState* Find(uint32_t crtc) const;
  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect RectOf(const CrtcState& c) {
  return {c.x, c.y, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)};
}

// The lit CRTC whose rectangle holds the point; else the one that drives the
// primary output; else the first lit one; 0 when none is lit.
uint32_t MonitorAt(const ScreenLayout& layout, int32_t x, int32_t y);

// A mode that a monitor can be switched to.
struct ModeInfo {
  uint32_t id = 0;
  uint32_t width = 0, height = 0;  // the mode's own, before rotation
  double rate = 0;                 // refresh in Hz
  friend bool operator==(const ModeInfo&, const ModeInfo&) = default;
};

// The mode of `modes` that shows width x height on a CRTC turned by
// `rotation`, at the refresh nearest `rate` (the higher of two as near);
// none when no mode has that size.
std::optional<ModeInfo> ChooseMode(const std::vector<ModeInfo>& modes, uint32_t width,
                                   uint32_t height, uint32_t rotation, double rate);

// `now` with CRTC `crtc` showing `mode` (width x height on the screen) in
// the same place, and the screen made the size of the box from (0, 0) that
// holds every lit CRTC, but at least min_w x min_h; the millimetres follow at
// the same pixel density. Everything else stays as it is.
ScreenLayout WithCrtcMode(const ScreenLayout& now, uint32_t crtc, uint32_t mode, uint32_t width,
                          uint32_t height, int32_t min_w, int32_t min_h);

// One call of a change of layout.
struct LayoutStep {
  enum class Kind { kCrtc, kScreen, kPrimary };
  Kind kind = Kind::kCrtc;
  CrtcState crtc;  // kCrtc: the CRTC's new setting (mode 0: off)
  friend bool operator==(const LayoutStep&, const LayoutStep&) = default;
};

// The calls that turn `now` into `target`, in an order the server accepts:
// at every step each lit CRTC lies inside the screen and no output is
// driven by two CRTCs. A CRTC whose outputs change is turned off first; one
// that fits the screen as it is is set before the screen changes size, the
// others after, those that would not fit the new size turned off before it.
// Empty when the two are the same.
std::vector<LayoutStep> PlanLayout(const ScreenLayout& now, const ScreenLayout& target);

// The layout as one line of numbers (no newline), and back; none for a line
// that is not one.
std::string EncodeLayout(const ScreenLayout& layout);
std::optional<ScreenLayout> DecodeLayout(const std::string& line);

}  // namespace tw::x11
