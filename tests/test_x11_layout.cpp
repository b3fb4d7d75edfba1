// The monitor layout's arithmetic: which monitor holds a point, the mode a
// switch takes, the layout after it, the layout that puts back only what it
// changed, the order of the calls between two layouts (checked by playing
// them on a model of the server's rules), and the lines for the guardian.
#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/x11/layout.h"

namespace tw::x11 {

// A failing comparison shows the layouts as the guardian's line gives them.
void PrintTo(const ScreenLayout& l, std::ostream* os) { *os << EncodeLayout(l); }

namespace {

// Width and height are the area taken up on the screen, already turned: a 1024x768 mode at
// kRotate90 is passed as 768, 1024. Panning is left at its default, which is off.
CrtcState Crtc(uint32_t id, uint32_t mode, int32_t x, int32_t y, uint32_t w, uint32_t h,
               std::vector<uint32_t> outputs, uint32_t rotation = kRotate0) {
  CrtcState c;
  c.id = id;
  c.mode = mode;
  c.x = x;
  c.y = y;
  c.width = w;
  c.height = h;
  c.rotation = rotation;
  c.outputs = std::move(outputs);
  return c;
}

// Off means mode 0, no size and no outputs; the entry itself stays in the layout.
CrtcState OffCrtc(uint32_t id) { return Crtc(id, 0, 0, 0, 0, 0, {}); }

// Two 1024x768 monitors side by side (CRTCs 10 and 11, outputs 20 and 21,
// mode 30 = 1024x768, 31 = 640x480), a third CRTC off.
ScreenLayout TwoMonitors(uint32_t primary) {
  ScreenLayout l;
  l.width = 2048;
  l.height = 768;
  l.width_mm = 542;
  l.height_mm = 203;
  l.primary = primary;
  l.crtcs = {Crtc(10, 30, 0, 0, 1024, 768, {20}), Crtc(11, 30, 1024, 0, 1024, 768, {21}),
             OffCrtc(12)};
  return l;
}

// TwoMonitors with the left one panning over 1024 x 1024, with a tracking
// area and borders, on a screen made taller for it.
ScreenLayout Panned(uint32_t primary) {
  ScreenLayout l = TwoMonitors(primary);
  l.height = 1024;
  l.height_mm = 271;
  l.crtcs[0].height = 1024;
  // The area is 1024 x 1024 at the origin, the tracking area 1024 x 900 starting at row 10, and
  // the last four numbers are the borders. The CRTC's height above is the panned area's, while
  // mode 30 still shows 768 rows.
  l.crtcs[0].panning = {0, 0, 1024, 1024, 0, 10, 1024, 900, 2, 3, 4, 5};
  return l;
}

ScreenLayout OneMonitor() {
  ScreenLayout l;
  l.width = 1024;
  l.height = 768;
  l.width_mm = 271;
  l.height_mm = 203;
  l.primary = 20;
  l.crtcs = {Crtc(10, 30, 0, 0, 1024, 768, {20})};
  return l;
}

TEST(X11Layout, MonitorAtPoint) {
  ScreenLayout two = TwoMonitors(21);
  ScreenLayout gap = two;
  // The screen stays 2048 wide and the right monitor stays at column 1024, so columns 640 to 1023
  // belong to no monitor.
  gap.crtcs[0] = Crtc(10, 31, 0, 0, 640, 480, {20});  // left one at 640x480
  ScreenLayout no_primary = gap;
  no_primary.primary = 0;
  ScreenLayout dark = OneMonitor();
  dark.crtcs[0] = OffCrtc(10);
  struct Case {
    const char* what;
    const ScreenLayout& layout;
    int32_t x, y;
    uint32_t want;
  } const cases[] = {
      {"on the left monitor", two, 5, 700, 10},
      {"on the right monitor's first column", two, 1024, 0, 11},
      {"on the right monitor's last pixel", two, 2047, 767, 11},
      {"in the gap the left one left: the primary's", gap, 800, 100, 11},
      {"below the left one: the primary's", gap, 100, 600, 11},
      {"in the gap without a primary: the first lit", no_primary, 800, 100, 10},
      {"off the screen: the primary's", two, -1, -1, 11},
      {"nothing lit", dark, 0, 0, 0},
  };
  // The CRTC holding the point wins, then the one driving the primary output, then the first lit
  // one, and 0 if none is lit. Right edges are exclusive: column 1024 is already the right
  // monitor's. The primary is an output id (21), the answer a CRTC id (11).
  for (const Case& c : cases) EXPECT_EQ(MonitorAt(c.layout, c.x, c.y), c.want) << c.what;
}

TEST(X11Layout, ChooseModeTakesTheSizeAtTheNearestRate) {
  const std::vector<ModeInfo> modes = {
      {1, 1024, 768, 60.0}, {2, 640, 480, 59.94}, {3, 640, 480, 75.0},
      {4, 640, 480, 85.0},  {5, 480, 640, 60.0},  {6, 640, 480, 72.81},
  };
  struct Case {
    const char* what;
    uint32_t w, h, rotation;
    double rate;
    std::optional<uint32_t> want;
  } const cases[] = {
      {"60 Hz desktop", 640, 480, kRotate0, 60.0, 2},
      {"75 Hz desktop", 640, 480, kRotate0, 75.02, 3},
      {"as near to 80 Hz: the higher", 640, 480, kRotate0, 80.0, 4},
      {"90 Hz desktop: 85", 640, 480, kRotate0, 90.0, 4},
      {"a monitor turned a quarter shows 480x640 as 640x480", 640, 480, kRotate90, 60.0, 5},
      {"turned three quarters too", 640, 480, kRotate270, 60.0, 5},
      {"no such size", 800, 600, kRotate0, 60.0, std::nullopt},
  };
  for (const Case& c : cases) {
    // The size has to match exactly, with the sides exchanged for a quarter or three-quarter turn;
    // the rate only picks among the matches. At 80 Hz both 75 and 85 are 5 away and the higher one
    // wins, which is mode 4.
    const std::optional<ModeInfo> got = ChooseMode(modes, c.w, c.h, c.rotation, c.rate);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->id, *c.want) << c.what;
    }
  }
  EXPECT_FALSE(ChooseMode({}, 640, 480, kRotate0, 60).has_value());
}

TEST(X11Layout, SwitchChangesOneCrtcAndTheScreenOnlyAsFarAsItMust) {
  // One monitor: the screen shrinks with it, at the same density.
  const ScreenLayout one = WithCrtcMode(OneMonitor(), 10, 31, 640, 480, 64, 64);
  EXPECT_EQ(one.crtcs[0], Crtc(10, 31, 0, 0, 640, 480, {20}));
  EXPECT_EQ(one.width, 640);
  EXPECT_EQ(one.height, 480);
  // Millimetres scale with the pixels and round to the nearest: 640 * 271 / 1024 is 169.4, so 169,
  // and 480 * 203 / 768 is 126.9, so 127.
  EXPECT_EQ(one.width_mm, 169);
  EXPECT_EQ(one.height_mm, 127);
  EXPECT_EQ(one.primary, 20u);

  // The left one of two: the right one still reaches 2048 x 768.
  const ScreenLayout left = WithCrtcMode(TwoMonitors(20), 10, 31, 640, 480, 64, 64);
  ScreenLayout want = TwoMonitors(20);
  want.crtcs[0] = Crtc(10, 31, 0, 0, 640, 480, {20});
  EXPECT_EQ(left, want);

  // The right one: the screen ends where it ends now.
  const ScreenLayout right = WithCrtcMode(TwoMonitors(21), 11, 31, 640, 480, 64, 64);
  EXPECT_EQ(right.crtcs[1], Crtc(11, 31, 1024, 0, 640, 480, {21}));
  EXPECT_EQ(right.crtcs[0], TwoMonitors(21).crtcs[0]);
  // The monitor starts at 1024 and is now 640 wide, so the screen ends at 1664. The left monitor
  // still needs all 768 rows, which keeps the height.
  EXPECT_EQ(right.width, 1664);
  EXPECT_EQ(right.height, 768);
  EXPECT_EQ(right.width_mm, 440);

  // Never below the server's smallest screen.
  const ScreenLayout small = WithCrtcMode(OneMonitor(), 10, 31, 640, 480, 800, 600);
  EXPECT_EQ(small.width, 800);
  EXPECT_EQ(small.height, 600);
}

// Plays `steps` on `now` under the server's rules; fails the test where a
// step breaks one. Returns the layout they leave.
ScreenLayout Play(ScreenLayout now, const ScreenLayout& target,
                  const std::vector<LayoutStep>& steps, const char* what) {
  // Looks at the whole layout after a step, not just at the CRTC it touched, because a resize or a
  // moved output can break the rules for another one.
  auto check = [&](const char* after) {
    std::set<uint32_t> driven;
    for (const CrtcState& c : now.crtcs) {
      if (!c.On()) continue;
      // The width is unsigned; the cast keeps the sum signed, so that a negative x is not turned
      // into a huge number.
      EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + static_cast<int32_t>(c.width) <= now.width &&
                  c.y + static_cast<int32_t>(c.height) <= now.height)
          << what << ": CRTC " << c.id << " off the " << now.width << "x" << now.height
          << " screen after " << after;
      for (uint32_t o : c.outputs)
        EXPECT_TRUE(driven.insert(o).second)
            << what << ": output " << o << " on two CRTCs after " << after;
      const Panning& p = c.panning;
      EXPECT_TRUE(!p.On() || (static_cast<int64_t>(p.left) + p.width <= now.width &&
                              static_cast<int64_t>(p.top) + p.height <= now.height))
          << what << ": CRTC " << c.id << " pans off the screen after " << after;
    }
  };
  for (const LayoutStep& s : steps) {
    switch (s.kind) {
      case LayoutStep::Kind::kCrtc: {
        // The server keeps a CRTC's panning when it sets its mode.
        auto it = std::find_if(now.crtcs.begin(), now.crtcs.end(),
                               [&](const CrtcState& c) { return c.id == s.crtc.id; });
        // Has to be copied before the next lines: emplace_back can move the vector's elements, and
        // the assignment overwrites the old panning. A CRTC the layout does not know yet is added
        // with panning off.
        const Panning kept = it == now.crtcs.end() ? Panning{} : it->panning;
        CrtcState& set = it == now.crtcs.end() ? now.crtcs.emplace_back() : *it;
        set = s.crtc;
        set.panning = kept;
        check("a CRTC step");
        break;
      }
      case LayoutStep::Kind::kPanning: {
        auto it = std::find_if(now.crtcs.begin(), now.crtcs.end(),
                               [&](const CrtcState& c) { return c.id == s.crtc.id; });
        EXPECT_TRUE(it != now.crtcs.end() && it->On()) << what << ": panning an unlit CRTC";
        // Takes nothing but the panning from the step. The test for end() is repeated because a
        // failed EXPECT does not leave the function.
        if (it != now.crtcs.end()) it->panning = s.crtc.panning;
        check("a panning step");
        break;
      }
      case LayoutStep::Kind::kScreen:
        // The step carries no size of its own; the resize goes straight to the target's, with no
        // size in between.
        now.width = target.width;
        now.height = target.height;
        now.width_mm = target.width_mm;
        now.height_mm = target.height_mm;
        check("the screen's resize");
        break;
      case LayoutStep::Kind::kPrimary: now.primary = target.primary; break;
    }
  }
  return now;
}

TEST(X11Layout, PlanReachesTheTargetInStepsTheServerTakes) {
  const ScreenLayout one = OneMonitor();
  const ScreenLayout one_small = WithCrtcMode(one, 10, 31, 640, 480, 64, 64);
  const ScreenLayout left = TwoMonitors(20);
  const ScreenLayout left_small = WithCrtcMode(left, 10, 31, 640, 480, 64, 64);
  const ScreenLayout right = TwoMonitors(21);
  const ScreenLayout right_small = WithCrtcMode(right, 11, 31, 640, 480, 64, 64);
  // The second monitor unplugged meanwhile: its CRTC is off, the screen one
  // monitor wide.
  ScreenLayout unplugged = right_small;
  unplugged.crtcs[1] = OffCrtc(11);
  unplugged.width = 1024;
  unplugged.primary = 0;
  // Someone moved output 21 from CRTC 11 to CRTC 12.
  ScreenLayout moved = right;
  // On the way back output 21 must leave CRTC 12 before CRTC 11 takes it, or the check finds it on
  // two CRTCs.
  moved.crtcs[1] = OffCrtc(11);
  moved.crtcs[2] = Crtc(12, 30, 1024, 0, 1024, 768, {21});
  // The monitors swapped places.
  ScreenLayout swapped = left;
  // Both monitors share columns for a moment while they are moved one after the other. The model
  // allows that, as it checks the screen's edges and the outputs but not overlaps.
  swapped.crtcs[0].x = 1024;
  swapped.crtcs[1].x = 0;
  // Turned a quarter: 768 x 1024 on the right.
  ScreenLayout turned = left;
  // Going back, neither the resize nor the new mode can come first. CRTC 11 is 1024 rows tall and
  // would stick out of a screen of 768, while its old place reaches column 2048 on a screen 1792
  // wide. It has to be out of the way before the resize and set again after it.
  turned.crtcs[1] = Crtc(11, 30, 1024, 0, 768, 1024, {21}, kRotate90);
  turned.width = 1792;
  turned.height = 1024;
  const ScreenLayout panned = Panned(20);
  // Switching drops the panning and lets the screen shrink to 768 rows. As a CRTC step keeps the
  // panning, the plan needs a panning step of its own, and before the resize, or the 1024-row area
  // would hang off the screen.
  const ScreenLayout panned_small = WithCrtcMode(panned, 10, 31, 640, 480, 64, 64);
  struct Case {
    const char* what;
    const ScreenLayout& now;
    const ScreenLayout& target;
  } const cases[] = {
      {"one monitor switched", one, one_small},
      {"one monitor back", one_small, one},
      {"left of two switched", left, left_small},
      {"left of two back", left_small, left},
      {"right of two switched", right, right_small},
      {"right of two back", right_small, right},
      {"back after the right one was unplugged", unplugged, right},
      {"back after its output moved to another CRTC", moved, right},
      {"back after the two swapped places", swapped, left},
      {"back from a turned monitor", turned, left},
      {"to a turned monitor", left_small, turned},
      {"from a panning monitor", panned, panned_small},
      {"back to its panning", panned_small, panned},
  };
  for (const Case& c : cases) {
    const std::vector<LayoutStep> steps = PlanLayout(c.now, c.target);
    const ScreenLayout got = Play(c.now, c.target, steps, c.what);
    EXPECT_TRUE(got.width == c.target.width && got.height == c.target.height &&
                got.width_mm == c.target.width_mm && got.height_mm == c.target.height_mm &&
                got.primary == c.target.primary)
        << c.what;
    for (const CrtcState& t : c.target.crtcs) {
      const CrtcState* g = got.Find(t.id);
      ASSERT_NE(g, nullptr) << c.what;
      EXPECT_TRUE(g->SameSetting(t)) << c.what << ": CRTC " << t.id;
      // Panning is compared for lit CRTCs alone: the model keeps the old panning when a CRTC goes
      // off, and a panning step on an unlit one is an error.
      if (t.On()) {
        EXPECT_EQ(g->panning, t.panning) << c.what << ": CRTC " << t.id;
      }
    }
    // A layout that is already right costs no calls.
    EXPECT_TRUE(PlanLayout(c.target, c.target).empty()) << c.what;
  }
}

TEST(X11Layout, PlanKeepsTheMonitorLitWhereItCan) {
  // Shrinking: the CRTC takes its new mode first, then the screen follows;
  // growing: the screen first. The monitor is never turned off on the way.
  using K = LayoutStep::Kind;
  const ScreenLayout one = OneMonitor();
  const ScreenLayout small = WithCrtcMode(one, 10, 31, 640, 480, 64, 64);
  std::vector<LayoutStep> down = PlanLayout(one, small);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].kind, K::kCrtc);
  EXPECT_EQ(down[0].crtc, small.crtcs[0]);
  EXPECT_EQ(down[1].kind, K::kScreen);
  std::vector<LayoutStep> up = PlanLayout(small, one);
  ASSERT_EQ(up.size(), 2u);
  // The 640x480 screen cannot hold 1024x768, so the order of the way down is reversed.
  EXPECT_EQ(up[0].kind, K::kScreen);
  EXPECT_EQ(up[1].crtc, one.crtcs[0]);
  // Only the primary changed: one call.
  ScreenLayout other = TwoMonitors(21);
  std::vector<LayoutStep> primary = PlanLayout(TwoMonitors(20), other);
  ASSERT_EQ(primary.size(), 1u);
  EXPECT_EQ(primary[0].kind, K::kPrimary);
}

TEST(X11Layout, ShownSizeIsTheModesTurned) {
  const CrtcState flat = Crtc(10, 30, 0, 0, 1024, 1024, {20});  // panning 1024 x 1024
  const CrtcState turned = Crtc(10, 30, 0, 0, 768, 1024, {20}, kRotate270);
  // The answer comes from the mode's size and the rotation, not from the CRTC's own size, which
  // panning has made 1024 x 1024 here. At kRotate270 the sides are exchanged.
  EXPECT_EQ(ShownBy(flat, 1024, 768), (Extent{1024, 768}));
  EXPECT_EQ(ShownBy(turned, 1024, 768), (Extent{768, 1024}));
}

TEST(X11Layout, PutBackRestoresTheSwitchAndKeepsWhatOthersChanged) {
  // Each start is switched as the program switches, then changed by
  // someone else as `meanwhile` says; the way back must give `want`.
  struct Case {
    const char* what;
    ScreenLayout start;
    uint32_t crtc;
    void (*meanwhile)(ScreenLayout*);
    // Starts from the layout before the switch, not from the switched one, so an empty function
    // means that everything comes back exactly as it was.
    void (*want)(ScreenLayout*);  // applied to `start`
  } const cases[] = {
      {"the left monitor, nothing else changed", TwoMonitors(20), 10, [](ScreenLayout*) {},
       [](ScreenLayout*) {}},
      {"the right monitor: the screen grows back", TwoMonitors(20), 11, [](ScreenLayout*) {},
       [](ScreenLayout*) {}},
      {"the only monitor", OneMonitor(), 10, [](ScreenLayout*) {}, [](ScreenLayout*) {}},
      {"panning, its tracking area and borders", Panned(20), 10, [](ScreenLayout*) {},
       [](ScreenLayout*) {}},
      {"the other made primary", TwoMonitors(20), 10, [](ScreenLayout* l) { l->primary = 21; },
       [](ScreenLayout* l) { l->primary = 21; }},
      {"the other switched to another mode and moved", TwoMonitors(20), 10,
       [](ScreenLayout* l) {
         l->crtcs[1] = Crtc(11, 32, 700, 0, 800, 600, {21});
         l->width = 1500;
         l->width_mm = 397;
       },
       [](ScreenLayout* l) {
         l->crtcs[1] = Crtc(11, 32, 700, 0, 800, 600, {21});
         // The restored monitor ends at column 1024 and the other at 700 + 800 = 1500, so the
         // screen already holds both and keeps its size.
         l->width = 1500;  // the size that xrandr set, which held both
         l->width_mm = 397;
       }},
      {"the other turned off: the screen that xrandr made, grown to hold the monitor",
       TwoMonitors(20), 10,
       [](ScreenLayout* l) {
         l->crtcs[1] = OffCrtc(11);
         l->width = 640;
         l->height = 480;
         l->width_mm = 169;
         l->height_mm = 127;
       },
       [](ScreenLayout* l) {
         l->crtcs[1] = OffCrtc(11);
         l->width = 1024;
         // Scaled from the screen as it is now, 169 mm for 640 pixels: 1024 * 169 / 640 is 270.4.
         // That gives 270 and not the 271 a single monitor had at the start.
         l->width_mm = 270;
         l->height_mm = 203;
       }},
      {"the left one turned off, which moved the program's monitor left", TwoMonitors(20), 11,
       [](ScreenLayout* l) {
         l->crtcs[0] = OffCrtc(10);
         l->crtcs[1].x = 0;
         l->width = 640;
         l->width_mm = 169;
       },
       [](ScreenLayout* l) {
         l->crtcs[0] = OffCrtc(10);
         // The mode comes from the record but the position from the current layout, so the monitor
         // stays at column 0 and the screen needs 1024 columns instead of 2048.
         l->crtcs[1].x = 0;
         l->width = 1024;
         l->width_mm = 270;
       }},
      {"panning, moved down by someone else", Panned(20), 10,
       [](ScreenLayout* l) {
         l->crtcs[0].y = 100;
         l->height = 768;
       },
       [](ScreenLayout* l) {
         l->crtcs[0].y = 100;
         l->crtcs[0].panning.top = 100;
         // Panning and tracking area move along with the monitor: 10 + 100 gives 110. The screen
         // must then reach row 100 + 1024 = 1124, and at 203 mm for 768 rows that is 297 mm.
         l->crtcs[0].panning.track_top = 110;
         l->height = 1124;
         l->height_mm = 297;
       }},
      {"a third plugged in", TwoMonitors(20), 10,
       [](ScreenLayout* l) {
         l->crtcs[2] = Crtc(12, 30, 2048, 0, 1024, 768, {22});
         l->width = 3072;
         l->width_mm = 813;
       },
       [](ScreenLayout* l) {
         l->crtcs[2] = Crtc(12, 30, 2048, 0, 1024, 768, {22});
         l->width = 3072;
         l->width_mm = 813;
       }},
  };
  for (const Case& c : cases) {
    const ScreenLayout switched = WithCrtcMode(c.start, c.crtc, 31, 640, 480, 64, 64);
    // The switched monitor must not pan, since the old area is larger than its new mode.
    EXPECT_FALSE(switched.Find(c.crtc)->panning.On()) << c.what;
    ScreenLayout now = switched;
    c.meanwhile(&now);
    ScreenLayout want = c.start;
    c.want(&want);
    const SwitchRecord record = RecordSwitch(c.start, switched, c.crtc);
    // The record holds the switched CRTC and no other, so putting it back cannot undo what someone
    // did to the rest.
    ASSERT_EQ(record.before.crtcs.size(), 1u) << c.what;
    EXPECT_EQ(PutBackLayout(now, record), want) << c.what;
    // The same over the guardian's line.
    const std::optional<SwitchRecord> sent = DecodeRecord(EncodeRecord(record));
    ASSERT_TRUE(sent.has_value()) << c.what;
    EXPECT_EQ(*sent, record) << c.what;
  }
}

TEST(X11Layout, LineRoundTripsAndRefusesWhatIsNotALayout) {
  ScreenLayout l = TwoMonitors(21);
  // Covers what the fixtures lack: a negative position, two outputs on one CRTC and a rotation.
  // The panning below adds a negative border.
  l.crtcs.push_back(Crtc(13, 31, -5, 7, 480, 640, {22, 23}, kRotate270));
  l.crtcs[0].panning = {0, 0, 1024, 1024, 0, 10, 1024, 900, 2, -3, 4, 5};
  const std::string line = EncodeLayout(l);
  // The layout is sent as a single line, so a newline inside it would cut it in two.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Compares an optional with a value, so a line that fails to decode fails the test here instead
  // of being dereferenced.
  EXPECT_EQ(DecodeLayout(line), l);
  EXPECT_EQ(DecodeLayout(" " + line + " "), l);
  EXPECT_EQ(DecodeLayout(EncodeLayout(ScreenLayout{})), ScreenLayout{});
  // Five screen numbers and a count come first, then the CRTCs. Refused are a missing count, two
  // outputs promised with one given, text after the last CRTC, 99999 CRTCs promised with one
  // barely begun, a negative width and a word in place of a number.
  for (const std::string& bad :
       {std::string(""), std::string("1024 768 271 203 20"),
        std::string("1024 768 271 203 20 1 10 30 0 0 1024 768 1 2 20"),
        std::string("1024 768 271 203 20 0 extra"), std::string("1024 768 271 203 20 99999 10"),
        std::string("-1 768 271 203 20 0"),
        std::string("1024 768 271 203 20 1 10 30 0 0 1024 768 1 x"),
        // A CRTC without its panning.
        std::string("1024 768 271 203 20 1 10 30 0 0 1024 768 1 1 20")})
    EXPECT_FALSE(DecodeLayout(bad).has_value()) << "'" << bad << "'";
  EXPECT_FALSE(DecodeRecord("").has_value());
  // Two numbers are not enough; a layout has to follow them.
  EXPECT_FALSE(DecodeRecord("2048 768").has_value());
  EXPECT_FALSE(DecodeRecord("2048 768 " + line + " 1").has_value());
}

}  // namespace
}  // namespace tw::x11
