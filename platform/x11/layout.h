// The monitor layout of an X screen as RandR 1.2 describes it, and the
// arithmetic on it that needs no server: which monitor holds a point, the
// layout with one monitor switched to another mode, the layout that puts
// back only what such a switch changed, the order of the calls that turn one
// layout into another, and the lines of text that carry them to the guardian.
// The calls themselves are in randr.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::x11 {

// RandR's rotation bits that swap a mode's width and height on the screen.
constexpr uint32_t kRotate0 = 1, kRotate90 = 2, kRotate270 = 8;

// A CRTC's panning (RandR 1.3): the monitor shows a mode-sized part of a
// larger area of the screen and follows the pointer over it. The area, the
// part of the screen whose pointer moves it (the tracking area; 0 x 0: the
// whole screen) and the borders at which it starts to move. All zero: none.
struct Panning {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  uint32_t track_left = 0, track_top = 0, track_width = 0, track_height = 0;
  int32_t border_left = 0, border_top = 0, border_right = 0, border_bottom = 0;

  bool On() const { return width != 0 && height != 0; }
  friend bool operator==(const Panning&, const Panning&) = default;
};

// One CRTC, the part of the hardware that drives a monitor: the mode it
// shows (0: off), where on the screen, turned how, through which outputs,
// panning over which area.
struct CrtcState {
  uint32_t id = 0;
  uint32_t mode = 0;
  // The part of the screen it covers, as the server reports it: the mode's
  // size after the rotation, or with panning the panning area.
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  uint32_t rotation = kRotate0;
  std::vector<uint32_t> outputs;
  Panning panning;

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

// The size a lit CRTC shows: its mode's width and height (`mode_width` x
// `mode_height`, as the server lists the mode), turned by its rotation;
// whatever its panning area.
struct Extent {
  uint32_t width = 0, height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};
Extent ShownBy(const CrtcState& crtc, uint32_t mode_width, uint32_t mode_height);

// `now` with CRTC `crtc` showing `mode` (width x height on the screen) in
// the same place without panning, and the screen made the size of the box
// from (0, 0) that holds every lit CRTC, but at least min_w x min_h; the
// millimetres follow at the same pixel density. Everything else stays as it
// is.
ScreenLayout WithCrtcMode(const ScreenLayout& now, uint32_t crtc, uint32_t mode, uint32_t width,
                          uint32_t height, int32_t min_w, int32_t min_h);

// What a switch changed, to put back: the screen's size and millimetres and
// the one CRTC it switched, as they were before it (`before`; the rest of
// the layout is not the switch's), and the screen's size it left.
struct SwitchRecord {
  ScreenLayout before;
  int32_t switched_width = 0, switched_height = 0;
  friend bool operator==(const SwitchRecord&, const SwitchRecord&) = default;
};
SwitchRecord RecordSwitch(const ScreenLayout& before, const ScreenLayout& after, uint32_t crtc);

// `now` with the recorded CRTC set as it was, but where it is now (and its
// panning area moved with it), should someone else have moved it: the
// switch never moves it, and xrandr moves every monitor when it turns off
// the leftmost one. The screen goes back to its recorded size if it is
// still at the size the switch left; a size that someone else set meanwhile
// (turning a monitor on or off resizes the screen) is theirs and stays.
// Either is made just large enough, in each direction, to hold every lit
// CRTC, the millimetres at the density of the size it starts from. The
// other CRTCs, as whoever changed them left them, and the primary output
// stay as they are now.
ScreenLayout PutBackLayout(const ScreenLayout& now, const SwitchRecord& record);

// One call of a change of layout.
struct LayoutStep {
  enum class Kind { kCrtc, kScreen, kPrimary, kPanning };
  Kind kind = Kind::kCrtc;
  // kCrtc: the CRTC's new setting (mode 0: off); kPanning: the CRTC and its
  // new panning (all zero: none).
  CrtcState crtc;
  friend bool operator==(const LayoutStep&, const LayoutStep&) = default;
};

// The calls that turn `now` into `target`, in an order the server accepts:
// at every step each lit CRTC (with panning, its panning area) lies inside
// the screen and no output is driven by two CRTCs. A panning that changes
// is turned off first and set last, once its CRTC has its mode and the
// screen its size. A CRTC whose outputs change is turned off first; one
// that fits the screen as it is is set before the screen changes size, the
// others after, those that would not fit the new size turned off before it.
// Empty when the two are the same.
std::vector<LayoutStep> PlanLayout(const ScreenLayout& now, const ScreenLayout& target);

// The layout as one line of numbers (no newline), and back; none for a line
// that is not one. The same for a switch's record.
std::string EncodeLayout(const ScreenLayout& layout);
std::optional<ScreenLayout> DecodeLayout(const std::string& line);
std::string EncodeRecord(const SwitchRecord& record);
std::optional<SwitchRecord> DecodeRecord(const std::string& line);

}  // namespace tw::x11
