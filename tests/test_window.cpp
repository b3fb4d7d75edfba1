/*
 * Runs Form1 against a fake backend and checks its start, frame loop, mouse handling and exits.
 * Load runs until a ProcessEnded exception leaves it, since ending the process is the way out of
 * its loop. Tests steer a run through a hook called at the end of a pump, so a message queued
 * there is delivered by the next pump. Results are read from the recorded call names, the
 * requested mode changes and the number of presents.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/scr_resolution.h"
#include "raster/font.h"
#include "raster/icon.h"
#include "resources/embedded.h"
#include "tests/fake_backend.h"
#include "window/form1.h"

namespace tw {
namespace {

using testing::FakeBackend;
using testing::ProcessEnded;
using Msg = FakeBackend::Message;

DevMode Mode(uint32_t w, uint32_t h) {
  DevMode m;
  m.dmSize = sizeof(DevMode);
  m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  m.dmBitsPerPel = 32;
  m.dmPelsWidth = w;
  m.dmPelsHeight = h;
  return m;
}

// A desktop at 1024 x 768 that also offers 640 x 480, and a window on it.
class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // These three live outside the fixture, so values left by one test would otherwise reach the
    // next.
    DisplayMode = DevMode{};
    SavedWidth = 0;
    SavedHeight = 0;
    fake.modes = {Mode(1024, 768), Mode(800, 600), Mode(640, 480)};
    fake.current = Mode(1024, 768);
    fake.keep_presented = false;
    // Pumps are numbered from 1. The test's own hook is looked up at each pump, so a test can set
    // it after SetUp has run.
    fake.on_pump = [this] {
      ++pumps;
      if (on_pump) on_pump(pumps);
    };
  }

  // Runs Load until the process ends; returns the exit status.
  int RunLoad() {
    // The exception unwinds through Load and carries the exit status; a plain return from Load
    // counts as a failure.
    try {
      form.Load();
    } catch (const ProcessEnded& e) {
      return e.status;
    }
    ADD_FAILURE() << "Load returned";
    return -1;
  }

  // Index of the first such call. One that was never made gives calls.size(), past every real
  // index.
  size_t First(const std::string& call) const {
    return static_cast<size_t>(std::find(fake.calls.begin(), fake.calls.end(), call) -
                               fake.calls.begin());
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(fake.calls.begin(), fake.calls.end(), call));
  }

  // Has to stay above form: members are built in this order, and form takes the fake in its
  // initialiser. Both are built before SetUp runs.
  FakeBackend fake;
  Form1 form{fake};
  int pumps = 0;
  std::function<void(int)> on_pump;  // given the number of the pump
};

TEST_F(Form1Test, LoadSwitchesShowsPumpsOnceThenBuildsTheBankAndLoops) {
  int upper_at_first_pump = -1, upper_at_second_pump = -1;
  on_pump = [&](int n) {
    if (n == 1) upper_at_first_pump = form.bank.DA.UpperIndex();
    if (n == 2) {
      upper_at_second_pump = form.bank.DA.UpperIndex();
      fake.messages.push_back({Msg::kClose});
    }
  };
  EXPECT_EQ(RunLoad(), 0);

  // The desktop mode is read, the modes enumerated and 640 x 480 asked for,
  // all before the window is shown.
  const size_t change = First("ChangeDisplaySettingsA");
  const size_t show = First("ShowWindow");
  const size_t pump = First("PumpMessages");
  const size_t frame = First("GetCursorPos");
  EXPECT_EQ(First("EnumDisplaySettingsA"), 0u);
  EXPECT_LT(change, show);
  EXPECT_LT(show, pump);
  EXPECT_LT(pump, frame);
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.begin() + frame, "PumpMessages"), 1);
  ASSERT_FALSE(fake.changes.empty());
  EXPECT_EQ(fake.changes[0].dmPelsWidth, 640u);
  EXPECT_EQ(fake.changes[0].dmPelsHeight, 480u);

  // Nothing of the bank at the first pump; all 24 slots by the first frame.
  EXPECT_EQ(upper_at_first_pump, 0);
  EXPECT_EQ(upper_at_second_pump, 24);
  EXPECT_EQ(form.bank.DP.UpperIndex(), 24);
  // The close queued at pump 2 is handled in pump 3. Each frame presents before it pumps, so one
  // present precedes each of those two pumps.
  EXPECT_EQ(fake.presents, 2);
}

TEST_F(Form1Test, LeftPressWaitingAtStartUpEndsBeforeTheBankIsBuilt) {
  fake.messages.push_back({Msg::kButton, kLeftButton});
  EXPECT_EQ(RunLoad(), 0);
  EXPECT_EQ(form.bank.DA.UpperIndex(), 0);
  EXPECT_EQ(form.bank.DP.UpperIndex(), 0);
  EXPECT_EQ(Count("GetCursorPos"), 0);
  EXPECT_EQ(Count("Present"), 0);
  EXPECT_EQ(Count("UnloadWindow"), 1);
  EXPECT_EQ(fake.calls.back(), "EndProcess");
  // Out the same way as in: back to the desktop's own size.
  ASSERT_EQ(fake.changes.size(), 2u);
  EXPECT_EQ(fake.changes[1].dmPelsWidth, 1024u);
  EXPECT_EQ(fake.changes[1].dmPelsHeight, 768u);
  // This is DM_PELSWIDTH | DM_PELSHEIGHT: the way back asks for a size and flags neither colour
  // depth nor refresh rate.
  EXPECT_EQ(fake.changes[1].dmFields, 0x00180000u);
  EXPECT_EQ(fake.current.dmPelsWidth, 1024u);
}

TEST_F(Form1Test, OtherButtonsFlipNoBlurAndNeverEnd) {
  EXPECT_EQ(form.NoBlur, 0);
  // Two presses take NoBlur from 0 to -1 and back, so the next code starts from 0 again. Code 0
  // flips it too, and the second press's shift state makes no difference.
  for (int16_t code : {kRightButton, kMiddleButton, int16_t{8}, int16_t{16}, int16_t{0}}) {
    form.MouseDown(code, 0, 10.0f, 20.0f);
    EXPECT_EQ(form.NoBlur, -1) << code;
    form.MouseDown(code, 1, 10.0f, 20.0f);
    EXPECT_EQ(form.NoBlur, 0) << code;
  }
  for (int i = 0; i < 7; ++i) form.MouseDown(kRightButton, 0, 0.0f, 0.0f);
  EXPECT_EQ(form.NoBlur, -1);
  EXPECT_EQ(fake.changes.size(), 0u);
  EXPECT_EQ(Count("EndProcess"), 0);
}

TEST_F(Form1Test, PressDuringSpriteBuildingFlipsNoBlurInTheFirstFrame) {
  std::vector<int16_t> seen;  // NoBlur at the end of each pump
  on_pump = [&](int n) {
    seen.push_back(form.NoBlur);
    // Arrives while the bank is being built: waits for the first frame.
    if (n == 1) fake.messages.push_back({Msg::kButton, kRightButton});
    if (n == 3) fake.messages.push_back({Msg::kButton, kMiddleButton});
    if (n == 5) fake.messages.push_back({Msg::kClose});
  };
  EXPECT_EQ(RunLoad(), 0);
  // The right press queued at pump 1 shows at pump 2, the middle one from pump 3 at pump 4. The
  // close from pump 5 leaves pump 6 before the hook is reached, so there is no sixth entry.
  EXPECT_EQ(seen, (std::vector<int16_t>{0, -1, -1, 0, 0}));
  EXPECT_EQ(fake.presents, 5);
}

TEST_F(Form1Test, CloseRequestUnloadsWithStatusZeroAndTheSavedMode) {
  on_pump = [&](int n) {
    if (n == 3) fake.messages.push_back({Msg::kClose});
  };
  EXPECT_EQ(RunLoad(), 0);
  EXPECT_EQ(SavedWidth, 1024);
  EXPECT_EQ(SavedHeight, 768);
  ASSERT_EQ(fake.changes.size(), 2u);
  EXPECT_EQ(fake.changes[1].dmPelsWidth, 1024u);
  EXPECT_EQ(fake.changes[1].dmPelsHeight, 768u);
  // Ended at once: no frame after the pump that ran the close.
  EXPECT_EQ(fake.calls.back(), "EndProcess");
  EXPECT_EQ(Count("Present"), 3);
  EXPECT_EQ(Count("UnloadWindow"), 0);
}

TEST_F(Form1Test, RefusedSwitchStillRunsAndStillExitsCleanly) {
  fake.refuse_changes = true;
  on_pump = [&](int n) {
    if (n == 2) fake.messages.push_back({Msg::kButton, kLeftButton});
  };
  EXPECT_EQ(RunLoad(), 0);
  EXPECT_EQ(Count("Present"), 2);
  // The refused request is recorded too, and the exit still asks for the desktop size although the
  // switch never took effect.
  ASSERT_EQ(fake.changes.size(), 2u);
  EXPECT_EQ(fake.changes[1].dmPelsWidth, 1024u);
}

TEST_F(Form1Test, WindowAndSurfacesHaveTheirSettings) {
  const WindowSpec s = Form1::Settings();
  EXPECT_STREQ(s.title, "Tarnwick");
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.borderless);
  EXPECT_TRUE(s.centred);
  EXPECT_EQ(s.back_color, 0x00C0C0C0);
  // The pointer image hides the pointer: every pixel transparent.
  const Icon icon = ReadIcon(s.pointer_ico, s.pointer_ico_size);
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_TRUE(std::all_of(icon.transparent.begin(), icon.transparent.end(),
                          [](uint8_t t) { return t == 1; }));

  EXPECT_EQ(form.Q.Width(), 641);
  EXPECT_EQ(form.Q.Height(), 481);
  EXPECT_EQ(form.Q.back_color, 0);
  EXPECT_EQ(form.Q.fore_color, 0x00FFFFFF);
  EXPECT_EQ(form.Q.font, &FixedFont());
  EXPECT_EQ(form.W.Width(), 641);
  EXPECT_EQ(form.W.Height(), 481);
  // The photograph from the top-left; its extra column and row stay black.
  bool photo_has_colour = false;
  for (int y = 0; y < 480 && !photo_has_colour; y += 7)
    for (int x = 0; x < 640; x += 7) photo_has_colour |= form.W.Pixel(x, y) != 0;
  EXPECT_TRUE(photo_has_colour);
  for (int y = 0; y < 481; ++y) ASSERT_EQ(form.W.Pixel(640, y), 0u) << y;
  for (int x = 0; x < 641; ++x) ASSERT_EQ(form.W.Pixel(x, 480), 0u) << x;
  EXPECT_EQ(form.NoBlur, 0);
  EXPECT_EQ(form.bank.DA.UpperIndex(), 0);
}

TEST_F(Form1Test, MethodsForwardToTheBank) {
  // The upper index goes from 0 to 8, then 16 further to 24, and Spawn adds one. DP has to end
  // level with DA.
  form.InitDif();
  EXPECT_EQ(form.bank.DA.UpperIndex(), 8);
  form.InitCur();
  EXPECT_EQ(form.bank.DA.UpperIndex(), 24);
  form.Spawn();
  EXPECT_EQ(form.bank.DA.UpperIndex(), 25);
  EXPECT_EQ(form.bank.DP.UpperIndex(), 25);
}

}  // namespace
}  // namespace tw
