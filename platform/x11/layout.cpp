/*
 * Computes, on plain values and with no call to the X server, how a screen layout changes when one
 * CRTC is switched and when that switch is undone. WithCrtcMode builds the layout to switch to,
 * RecordSwitch keeps what the switch altered, and PutBackLayout merges that record into whatever
 * layout the screen has by then. PlanLayout takes a current and a wanted layout and orders the
 * steps between them. The record travels as text through EncodeRecord and DecodeRecord, so writer
 * and reader must handle the same fields in the same order.
 */
#include "platform/x11/layout.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

namespace tw::x11 {
namespace {

// A CRTC that is off covers nothing, so it fits any size. The sums are made in 64 bits so that a
// large offset plus width cannot wrap. Touching the edge still fits: x 1920 plus width 1920 on a
// screen 3840 wide.
bool Fits(const CrtcState& c, int32_t width, int32_t height) {
  if (!c.On()) return true;
  return c.x >= 0 && c.y >= 0 && static_cast<int64_t>(c.x) + c.width <= width &&
         static_cast<int64_t>(c.y) + c.height <= height;
}

CrtcState Off(uint32_t id) {
  CrtcState c;
  c.id = id;
  return c;
}

// The pointer goes into the vector, so it holds only until an element is added.
CrtcState* FindIn(std::vector<CrtcState>& crtcs, uint32_t id) {
  for (CrtcState& c : crtcs)
    if (c.id == id) return &c;
  return nullptr;
}

// Millimetres for a new size in pixels, at the density of the old ones.
int32_t Scaled(int32_t mm, int32_t pixels, int32_t old_pixels) {
  // An old size of zero has no density to keep, and would be a division by zero. Otherwise 508 mm
  // at 1920 pixels becomes 1016 mm at 3840.
  if (old_pixels <= 0) return mm;
  return static_cast<int32_t>(std::lround(static_cast<double>(mm) * pixels / old_pixels));
}

// The box from (0, 0) that holds every lit CRTC; 0 x 0 when none is lit.
std::pair<int64_t, int64_t> LitBox(const ScreenLayout& l) {
  int64_t w = 0, h = 0;
  // Empty space before a CRTC counts: one lit CRTC at x 1920, 1280 wide, gives a width of 3200.
  for (const CrtcState& c : l.crtcs) {
    if (!c.On()) continue;
    w = std::max<int64_t>(w, static_cast<int64_t>(c.x) + c.width);
    h = std::max<int64_t>(h, static_cast<int64_t>(c.y) + c.height);
  }
  return {w, h};
}

}  // namespace

const CrtcState* ScreenLayout::Find(uint32_t crtc) const {
  for (const CrtcState& c : crtcs)
    if (c.id == crtc) return &c;
  return nullptr;
}

Extent ShownBy(const CrtcState& crtc, uint32_t mode_width, uint32_t mode_height) {
  // A quarter turn makes a 1920 x 1080 mode cover 1080 x 1920; a half turn or a reflection leaves
  // the size alone.
  if ((crtc.rotation & (kRotate90 | kRotate270)) != 0) return {mode_height, mode_width};
  return {mode_width, mode_height};
}

uint32_t MonitorAt(const ScreenLayout& layout, int32_t x, int32_t y) {
  // The right and bottom edges are outside: with two monitors 1920 wide at x 0 and x 1920, a point
  // at x 1920 is on the second. Where CRTCs overlap, the first in the list wins.
  for (const CrtcState& c : layout.crtcs)
    if (c.On() && x >= c.x && y >= c.y && x - c.x < static_cast<int64_t>(c.width) &&
        y - c.y < static_cast<int64_t>(c.height))
      return c.id;
  for (const CrtcState& c : layout.crtcs)
    if (c.On() && layout.primary != 0 &&
        std::find(c.outputs.begin(), c.outputs.end(), layout.primary) != c.outputs.end())
      return c.id;
  for (const CrtcState& c : layout.crtcs)
    if (c.On()) return c.id;
  return 0;
}

std::optional<ModeInfo> ChooseMode(const std::vector<ModeInfo>& modes, uint32_t width,
                                   uint32_t height, uint32_t rotation, double rate) {
  // The modes list their size before rotation, so the wanted size is turned back first: 1080 x
  // 1920 on a CRTC turned by 90 degrees looks for a 1920 x 1080 mode.
  const bool turned = (rotation & (kRotate90 | kRotate270)) != 0;
  const uint32_t mw = turned ? height : width, mh = turned ? width : height;
  std::optional<ModeInfo> best;
  for (const ModeInfo& m : modes) {
    if (m.width != mw || m.height != mh) continue;
    if (!best) {
      best = m;
      continue;
    }
    // For a rate of 60, modes at 59 and 61 are equally near and 61 wins. With equal rates the
    // earlier mode stays.
    const double d = std::fabs(m.rate - rate), db = std::fabs(best->rate - rate);
    if (d < db || (d == db && m.rate > best->rate)) best = m;
  }
  return best;
}

ScreenLayout WithCrtcMode(const ScreenLayout& now, uint32_t crtc, uint32_t mode, uint32_t width,
                          uint32_t height, int32_t min_w, int32_t min_h) {
  // The CRTC keeps its place, rotation and outputs, and the others do not close up around it. An
  // id that is not in the layout changes no CRTC, but the screen is still fitted below.
  ScreenLayout t = now;
  if (CrtcState* c = FindIn(t.crtcs, crtc)) {
    c->mode = mode;
    c->width = width;
    c->height = height;
    // A monitor panning over a larger area would show the program's mode
    // wherever the pointer took it, not where its window is.
    c->panning = Panning{};
  }
  const auto [w, h] = LitBox(t);
  if (w == 0 || h == 0) return t;  // nothing lit: the screen stays as it is
  t.width = static_cast<int32_t>(std::max<int64_t>(w, min_w));
  t.height = static_cast<int32_t>(std::max<int64_t>(h, min_h));
  // The density comes from the layout before the switch: 508 mm at 1920 pixels becomes 339 mm at
  // 1280.
  t.width_mm = Scaled(now.width_mm, t.width, now.width);
  t.height_mm = Scaled(now.height_mm, t.height, now.height);
  return t;
}

SwitchRecord RecordSwitch(const ScreenLayout& before, const ScreenLayout& after, uint32_t crtc) {
  SwitchRecord r;
  // Copying everything and then dropping the CRTCs keeps the size, millimetres and primary output.
  // If the CRTC is not found the record holds none, and putting it back can then change only the
  // screen's size.
  r.before = before;
  r.before.crtcs.clear();
  if (const CrtcState* c = before.Find(crtc)) r.before.crtcs.push_back(*c);
  r.switched_width = after.width;
  r.switched_height = after.height;
  return r;
}

ScreenLayout PutBackLayout(const ScreenLayout& now, const SwitchRecord& record) {
  ScreenLayout t = now;
  for (const CrtcState& r : record.before.crtcs) {
    CrtcState* c = FindIn(t.crtcs, r.id);
    if (c == nullptr) {
      t.crtcs.push_back(r);
      continue;
    }
    CrtcState put = r;
    // A CRTC that is off now has no place of its own to respect, so it returns to the recorded
    // one. A lit one keeps its present place: recorded at x 1920 and now at 0, dx is -1920 and a
    // panning area at left 1920 moves to 0. The offsets are unsigned, so a negative result is held
    // at 0 instead of wrapping.
    if (c->On() && (c->x != r.x || c->y != r.y)) {
      put.x = c->x;
      put.y = c->y;
      Panning& p = put.panning;
      auto moved = [](uint32_t v, int64_t by) {
        return static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(v) + by));
      };
      const int64_t dx = static_cast<int64_t>(c->x) - r.x, dy = static_cast<int64_t>(c->y) - r.y;
      if (p.On()) {
        p.left = moved(p.left, dx);
        p.top = moved(p.top, dy);
      }
      // A tracking area of 0 x 0 means the whole screen and has no place to move.
      if (p.track_width != 0 && p.track_height != 0) {
        p.track_left = moved(p.track_left, dx);
        p.track_top = moved(p.track_top, dy);
      }
    }
    *c = put;
  }
  // Both directions must match. If the switch left 3200 x 1080 and the screen still has that, the
  // recorded size is the starting point; at 1920 x 1080 the present size is.
  const bool untouched = now.width == record.switched_width && now.height == record.switched_height;
  const ScreenLayout& from = untouched ? record.before : now;
  const auto [w, h] = LitBox(t);
  t.width = static_cast<int32_t>(std::max<int64_t>(w, from.width));
  t.height = static_cast<int32_t>(std::max<int64_t>(h, from.height));
  t.width_mm = Scaled(from.width_mm, t.width, from.width);
  t.height_mm = Scaled(from.height_mm, t.height, from.height);
  return t;
}

std::vector<LayoutStep> PlanLayout(const ScreenLayout& now, const ScreenLayout& target) {
  // Only the target's CRTCs are walked, so one that is in `now` alone gets no step.
  std::vector<LayoutStep> steps;
  ScreenLayout cur = now;  // the server's layout as the steps leave it
  // Setting a CRTC keeps its panning; the panning steps change it.
  auto set = [&](const CrtcState& c) {
    steps.push_back({LayoutStep::Kind::kCrtc, c});
    CrtcState* mine = FindIn(cur.crtcs, c.id);
    // Saved before the overwrite, because `c` brings the target's panning, which no step has set
    // yet. If `cur` took it over, the last panning pass would see no difference and leave the
    // panning off.
    const Panning kept = mine != nullptr ? mine->panning : Panning{};
    if (mine != nullptr)
      *mine = c;
    else
      mine = &cur.crtcs.emplace_back(c);
    mine->panning = kept;
  };
  auto pan = [&](CrtcState* c, const Panning& p) {
    c->panning = p;
    steps.push_back({LayoutStep::Kind::kPanning, *c});
  };
  // Panning is not compared here, as it has its own passes. Two CRTCs that are off count as the
  // same, whatever else they hold.
  auto differs = [&](const CrtcState& t) {
    const CrtcState* c = cur.Find(t.id);
    return c == nullptr ? t.On() : !c->SameSetting(t);
  };

  // A panning that changes is turned off first: a panning area is checked
  // against the CRTC's mode and the screen's size, which the steps change.
  for (const CrtcState& t : target.crtcs)
    if (CrtcState* c = FindIn(cur.crtcs, t.id);
        c != nullptr && c->panning.On() && c->panning != t.panning)
      pan(c, Panning{});
  // Outputs that move between CRTCs are let go of first.
  for (const CrtcState& t : target.crtcs) {
    // If output 5 moves from CRTC 1 to CRTC 2, CRTC 1 goes dark here, so that CRTC 2 can take the
    // output later.
    const CrtcState* c = cur.Find(t.id);
    if (c != nullptr && c->On() && differs(t) && c->outputs != t.outputs) set(Off(t.id));
  }
  // Before the screen changes size: what fits the screen as it is, and
  // turning off what would not fit the new one.
  for (const CrtcState& t : target.crtcs) {
    if (!differs(t)) continue;
    const CrtcState* c = cur.Find(t.id);
    const bool outputs_free = c == nullptr || !c->On() || c->outputs == t.outputs;
    // Going from 1920 x 1080 to 1280 x 720, the smaller CRTC is set here and the screen shrinks
    // after it. Going back, it does not fit yet and waits for the screen to grow. Turning a lone
    // 1920 x 1080 monitor by 90 degrees fits neither way, so it is turned off, the screen resized
    // and the CRTC lit again below.
    if (Fits(t, cur.width, cur.height) && outputs_free && (t.On() || c != nullptr)) {
      set(t);
    } else if (c != nullptr && !Fits(*c, target.width, target.height)) {
      set(Off(t.id));
    }
  }
  if (cur.width != target.width || cur.height != target.height || cur.width_mm != target.width_mm ||
      cur.height_mm != target.height_mm) {
    steps.push_back({LayoutStep::Kind::kScreen, {}});
    cur.width = target.width;
    cur.height = target.height;
    cur.width_mm = target.width_mm;
    cur.height_mm = target.height_mm;
  }
  // What still differs either had to wait for the new screen size or was turned off above.
  for (const CrtcState& t : target.crtcs)
    if (differs(t)) set(t);
  for (const CrtcState& t : target.crtcs)
    if (CrtcState* c = FindIn(cur.crtcs, t.id);
        c != nullptr && t.On() && t.panning.On() && c->panning != t.panning)
      pan(c, t.panning);
  if (cur.primary != target.primary) steps.push_back({LayoutStep::Kind::kPrimary, {}});
  return steps;
}

std::string EncodeLayout(const ScreenLayout& l) {
  std::ostringstream s;
  s << l.width << ' ' << l.height << ' ' << l.width_mm << ' ' << l.height_mm << ' ' << l.primary
    << ' ' << l.crtcs.size();
  // Each list is preceded by its count, which is how the reader knows where one CRTC ends and the
  // next begins.
  for (const CrtcState& c : l.crtcs) {
    s << ' ' << c.id << ' ' << c.mode << ' ' << c.x << ' ' << c.y << ' ' << c.width << ' '
      << c.height << ' ' << c.rotation << ' ' << c.outputs.size();
    for (uint32_t o : c.outputs) s << ' ' << o;
    const Panning& p = c.panning;
    s << ' ' << p.left << ' ' << p.top << ' ' << p.width << ' ' << p.height << ' ' << p.track_left
      << ' ' << p.track_top << ' ' << p.track_width << ' ' << p.track_height << ' ' << p.border_left
      << ' ' << p.border_top << ' ' << p.border_right << ' ' << p.border_bottom;
  }
  return s.str();
}

std::optional<ScreenLayout> DecodeLayout(const std::string& line) {
  // Far more than any server has; a count beyond it is no layout.
  constexpr size_t kMost = 256;
  std::istringstream s(line);
  ScreenLayout l;
  size_t crtcs = 0;
  // The count is checked before it drives the loop. A negative one wraps to a huge value when read
  // as unsigned and is refused too.
  if (!(s >> l.width >> l.height >> l.width_mm >> l.height_mm >> l.primary >> crtcs) ||
      crtcs > kMost || l.width < 0 || l.height < 0)
    return std::nullopt;
  for (size_t i = 0; i < crtcs; ++i) {
    CrtcState c;
    size_t outputs = 0;
    if (!(s >> c.id >> c.mode >> c.x >> c.y >> c.width >> c.height >> c.rotation >> outputs) ||
        outputs > kMost)
      return std::nullopt;
    c.outputs.resize(outputs);
    for (uint32_t& o : c.outputs)
      if (!(s >> o)) return std::nullopt;
    Panning& p = c.panning;
    if (!(s >> p.left >> p.top >> p.width >> p.height >> p.track_left >> p.track_top >>
          p.track_width >> p.track_height >> p.border_left >> p.border_top >> p.border_right >>
          p.border_bottom))
      return std::nullopt;
    l.crtcs.push_back(std::move(c));
  }
  // Leftover text means that the counts and the fields disagree; trailing blanks are accepted.
  std::string rest;
  if (s >> rest) return std::nullopt;
  return l;
}

std::string EncodeRecord(const SwitchRecord& r) {
  return std::to_string(r.switched_width) + " " + std::to_string(r.switched_height) + " " +
         EncodeLayout(r.before);
}

std::optional<SwitchRecord> DecodeRecord(const std::string& line) {
  std::istringstream s(line);
  SwitchRecord r;
  std::string rest;
  // The two sizes come first and the remainder is a layout line, whose leading blank the number
  // reads skip. A line with only the two sizes has no remainder and gives none.
  if (!(s >> r.switched_width >> r.switched_height) || !std::getline(s, rest)) return std::nullopt;
  std::optional<ScreenLayout> before = DecodeLayout(rest);
  if (!before) return std::nullopt;
  r.before = std::move(*before);
  return r;
}

}  // namespace tw::x11
