// The SDL desktop's display-mode switch: the steps around a switch and a
// stop, in their order, over a scripted switch; and SDL's own switch on
// SDL's dummy driver, which has one mode, so every other size is refused.
#include <SDL2/SDL.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/sdl/mode_switch.h"
#include "platform/sdl/sdl_modes.h"
#include "platform/x11/guardian.h"

namespace tw::sdl {
namespace {

std::string SizeText(ModeSize s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A monitor that offers `offered` sizes and notes every step asked of it,
// and of the window, in one log.
class ScriptedModes final : public ModeSwitch, public StoppingWindow {
 public:
  std::vector<std::string> log;
  std::optional<ModeSize> now{ModeSize{1024, 768}};
  ModeSize desktop{1024, 768};
  std::vector<ModeSize> offered{{1024, 768}, {640, 480}};
  bool refuse = false;  // the server refuses every switch

  int Enumerate(uint32_t, DevMode*) override { return 0; }
  std::optional<ModeSize> CurrentSize() override { return now; }
  bool IsDesktopSize(ModeSize size) override { return size == desktop; }
  int32_t Switch(ModeSize size) override {
    log.push_back("switch " + SizeText(size));
    bool listed = false;
    for (const ModeSize& m : offered) listed = listed || m == size;
    if (!listed) return DISP_CHANGE_BADMODE;
    if (refuse) return DISP_CHANGE_FAILED;
    now = size;
    return DISP_CHANGE_SUCCESSFUL;
  }
  void Restore() override { log.push_back("restore"); }
  void Suspend() override { log.push_back("suspend"); }
  void Resume() override { log.push_back("resume"); }
  void Cover() override { log.push_back("cover"); }
  bool TakeChanges() override { return false; }

  void Hide() override { log.push_back("hide"); }
  void Stop() override { log.push_back("stop"); }
  void Show() override { log.push_back("show"); }
};

std::string Joined(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : ", ") + step;
  return text;
}

DevMode Request(uint32_t fields, uint32_t width, uint32_t height) {
  DevMode m;
  m.dmFields = fields;
  m.dmPelsWidth = width;
  m.dmPelsHeight = height;
  return m;
}

constexpr uint32_t kBoth = DM_PELSWIDTH | DM_PELSHEIGHT;

TEST(SdlModeSwitch, ASwitchCoversTheMonitorWhateverItsOutcome) {
  struct Case {
    const char* what;
    DevMode request;
    std::optional<ModeSize> now;
    bool refuse;
    int32_t status;
    const char* log;  // the steps, in their order
  } const cases[] = {
      {"switched", Request(kBoth, 640, 480), ModeSize{1024, 768}, false, DISP_CHANGE_SUCCESSFUL,
       "switch 640x480, cover"},
      {"refused by the server", Request(kBoth, 640, 480), ModeSize{1024, 768}, true,
       DISP_CHANGE_FAILED, "switch 640x480, cover"},
      {"no such mode", Request(kBoth, 800, 600), ModeSize{1024, 768}, false, DISP_CHANGE_BADMODE,
       "switch 800x600, cover"},
      {"at that size already", Request(kBoth, 640, 480), ModeSize{640, 480}, false,
       DISP_CHANGE_SUCCESSFUL, "switch 640x480, cover"},
      {"the desktop's size", Request(kBoth, 1024, 768), ModeSize{640, 480}, true,
       DISP_CHANGE_SUCCESSFUL, "restore"},
      // Fields left out take the monitor's own size, or 0 where it cannot
      // be read; the other bits of the record ask for nothing.
      {"width alone", Request(DM_PELSWIDTH, 640, 480), ModeSize{1024, 768}, false,
       DISP_CHANGE_BADMODE, "switch 640x768, cover"},
      {"height alone", Request(DM_PELSHEIGHT | DM_BITSPERPEL, 640, 768), ModeSize{1024, 480}, false,
       DISP_CHANGE_SUCCESSFUL, "restore"},
      {"no size, unreadable monitor", Request(DM_DISPLAYFREQUENCY, 640, 480), std::nullopt, false,
       DISP_CHANGE_BADMODE, "switch 0x0, cover"},
      {"the exit's 0 x 0", Request(kBoth, 0, 0), ModeSize{640, 480}, false, DISP_CHANGE_BADMODE,
       "switch 0x0, cover"},
  };
  for (const Case& c : cases) {
    ScriptedModes modes;
    modes.now = c.now;
    modes.refuse = c.refuse;
    EXPECT_EQ(ChangeMode(modes, c.request), c.status) << c.what;
    EXPECT_EQ(Joined(modes.log), c.log) << c.what;
  }
}

TEST(SdlModeSwitch, AStopPutsTheDesktopBackBeforeTheProcessStops) {
  ScriptedModes modes;
  ChangeMode(modes, Request(kBoth, 640, 480));
  StopAndContinue(modes, modes);
  ChangeMode(modes, Request(kBoth, 1024, 768));
  // The desktop's mode back while the window still hides the desktop, then
  // the window away; once continued, the mode before the window, and the
  // window over the monitor as the switch left it.
  EXPECT_EQ(Joined(modes.log),
            "switch 640x480, cover, suspend, hide, stop, resume, show, cover, restore");
}

// SDL's dummy driver: one display with the one mode 1024 x 768.
class SdlDummyDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dummy driver starts only when the hint names it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("Tarnwick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_VideoQuit();
    SDL_ClearHints();
  }
  bool FullScreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  SDL_Window* window_ = nullptr;
  x11::Guardian guardian_;  // not started: it hears nothing
};

TEST_F(SdlDummyDisplay, ARefusedSwitchCoversTheDisplayAtItsOwnSize) {
  SdlModes modes(window_, &guardian_, true);
  DevMode mode;
  ASSERT_EQ(modes.Enumerate(0, &mode), 1);
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  EXPECT_EQ(mode.dmPelsHeight, 768u);
  EXPECT_EQ(modes.Enumerate(1, &mode), 0);

  EXPECT_EQ(ChangeMode(modes, Request(kBoth, 640, 480)), DISP_CHANGE_BADMODE);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);

  // A stop leaves the covering window as it was.
  modes.Suspend();
  modes.Resume();
  modes.Cover();
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));

  // The way back leaves full screen.
  EXPECT_EQ(ChangeMode(modes, Request(kBoth, 1024, 768)), DISP_CHANGE_SUCCESSFUL);
  EXPECT_FALSE(FullScreen());
}

TEST_F(SdlDummyDisplay, TheWayBackWithoutASwitchLeavesTheWindowAlone) {
  SdlModes modes(window_, &guardian_, true);
  EXPECT_EQ(ChangeMode(modes, Request(kBoth, 1024, 768)), DISP_CHANGE_SUCCESSFUL);
  EXPECT_FALSE(FullScreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace
}  // namespace tw::sdl
