// The SDL desktop's choice of video driver, from the environment, SDL's
// list of drivers and the Wayland compositor's answer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/video_driver.h"

namespace tw::sdl {
namespace {

// SDL 2.26's own drivers, in its order.
const std::vector<std::string> kSdlDrivers = {"x11",       "wayland", "KMSDRM",
                                              "offscreen", "dummy",   "evdev"};
// The first flag says that the compositor answered, the second that it offers a seat. Rows where
// no Wayland display is set use this value too, so it also covers a compositor that nobody
// reached.
constexpr wayland::Probe kNoAnswer{false, false};
constexpr wayland::Probe kSeat{true, true};
constexpr wayland::Probe kSeatless{true, false};
// Compared whole with the error text, so a change of wording in the chooser has to be repeated
// here.
constexpr char kNoSeat[] =
    "the Wayland compositor offers no input seat (no pointer), so nothing could end the "
    "program; run it where there is a mouse";

// All four arguments are strings, so a swapped pair still compiles; the order is the user's driver
// list, the X display, the Wayland display, the runtime directory. An argument left empty plays
// the part of a variable that is not set.
DriverEnvironment Env(const std::string& sdl_videodriver, const std::string& display,
                      const std::string& wayland_display = "",
                      const std::string& xdg_runtime_dir = "") {
  return DriverEnvironment{sdl_videodriver, display, wayland_display, xdg_runtime_dir};
}

// Without a user's list, SDL's drivers are cut down to x11 and wayland, each kept only if the
// environment or the probe supports it. A user's list skips that filter: "dummy" passes with no
// display at all. With a seatless compositor, "wayland,,x11,wayland" comes out as "x11", since
// both wayland entries and the empty one between them go.
TEST(SdlVideoDriver, ChoosesOnlyDriversThatCanShowSomething) {
  struct Case {
    const char* what;
    DriverEnvironment env;
    // The order matters as well as the content: {"wayland", "x11"} must give "wayland,x11".
    std::vector<std::string> sdl;
    // The probe's result is handed in, so the rows need no running compositor.
    wayland::Probe compositor;
    // Joined by commas without spaces, and empty in each row that expects an error.
    std::string drivers;  // the list SDL may try, or
    std::string error;    // the one line instead
    // True wherever the environment names drivers, even if dropping wayland leaves none and the
    // choice ends in an error.
    bool user_list;
  } const cases[] = {
      {"no display at all", Env("", ""), kSdlDrivers, kNoAnswer, "",
       "no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set)", false},
      {"an X display", Env("", ":5"), kSdlDrivers, kNoAnswer, "x11", "", false},
      {"X and a Wayland compositor with a seat, in SDL's order",
       Env("", ":5", "wayland-1", "/run/user/0"), kSdlDrivers, kSeat, "x11,wayland", "", false},
      {"SDL's order is kept",
       Env("", ":5", "wayland-1", "/run/user/0"),
       {"wayland", "x11"},
       kSeat,
       "wayland,x11",
       "",
       false},
      {"a compositor alone", Env("", "", "wayland-1", "/run/user/0"), kSdlDrivers, kSeat, "wayland",
       "", false},
      {"the runtime directory alone finds wayland-0", Env("", "", "", "/run/user/0"), kSdlDrivers,
       kSeat, "wayland", "", false},
      {"a full socket path needs no runtime directory", Env("", "", "/tmp/wl-sock"), kSdlDrivers,
       kSeat, "wayland", "", false},
      {"a seatless compositor beside X", Env("", ":5", "wayland-1", "/run/user/0"), kSdlDrivers,
       kSeatless, "x11", "", false},
      {"a seatless compositor alone", Env("", "", "wayland-1", "/run/user/0"), kSdlDrivers,
       kSeatless, "", kNoSeat, false},
      {"a compositor that does not answer", Env("", "", "wayland-1", "/run/user/0"), kSdlDrivers,
       kNoAnswer, "", "no graphical display found (the Wayland display wayland-1 does not answer)",
       false},
      {"a socket name without its directory", Env("", "", "wayland-1"), kSdlDrivers, kNoAnswer, "",
       "no graphical display found (the Wayland display wayland-1 does not answer)", false},
      {"an SDL without X11",
       Env("", ":5"),
       {"wayland", "KMSDRM", "dummy"},
       kNoAnswer,
       "",
       "no graphical display found (the X display :5 does not answer)",
       false},
      // The user's own list goes to SDL as it is, a driver that shows
      // nothing included; only a seatless compositor loses its entry.
      {"the user's headless driver", Env("dummy", ""), kSdlDrivers, kNoAnswer, "dummy", "", true},
      {"the user's list, even with a seat", Env("wayland,x11", ":5"), kSdlDrivers, kSeat,
       "wayland,x11", "", true},
      {"the user's list, compositor silent", Env("wayland", ""), kSdlDrivers, kNoAnswer, "wayland",
       "", true},
      {"the user's list less a seatless Wayland", Env("wayland,,x11,wayland", ":5"), kSdlDrivers,
       kSeatless, "x11", "", true},
      {"the user's Wayland alone, seatless", Env("wayland", ""), kSdlDrivers, kSeatless, "",
       kNoSeat, true},
  };
  for (const Case& c : cases) {
    const DriverChoice got = ChooseVideoDriver(c.env, c.sdl, c.compositor);
    EXPECT_EQ(got.error, c.error) << c.what;
    EXPECT_EQ(got.drivers, c.drivers) << c.what;
    EXPECT_EQ(got.user_list, c.user_list) << c.what;
  }
}

// A bare socket name needs the runtime directory, while a full path or the directory alone is
// enough. A user's list decides by itself: "x11,wayland" asks for the probe with no Wayland
// variable set, because the answer settles whether its wayland entry stays.
TEST(SdlVideoDriver, AsksTheCompositorOnlyWhereWaylandMayBeUsed) {
  struct Case {
    DriverEnvironment env;
    bool probe;
  } const cases[] = {
      {Env("", ":5"), false},
      {Env("", ":5", "wayland-1"), false},  // no directory to find the socket in
      {Env("", "", "", "/run/user/0"), true},
      {Env("", "", "/tmp/wl-sock"), true},
      {Env("x11", ":5", "wayland-1", "/run/user/0"), false},  // the user's list has no Wayland
      {Env("x11,wayland", ":5"), true},
  };
  // The rows carry no name, so a failure prints the four variables instead.
  for (const Case& c : cases)
    EXPECT_EQ(WantsWaylandProbe(c.env), c.probe)
        << "SDL_VIDEODRIVER=" << c.env.sdl_videodriver << " DISPLAY=" << c.env.display
        << " WAYLAND_DISPLAY=" << c.env.wayland_display
        << " XDG_RUNTIME_DIR=" << c.env.xdg_runtime_dir;
}

// The text is built from the environment alone, one clause for each display that is set, X first.
TEST(SdlVideoDriver, NamesTheDisplaysThatDoNotAnswer) {
  EXPECT_EQ(NoDisplayText(Env("", ":5")),
            "no graphical display found (the X display :5 does not answer)");
  EXPECT_EQ(NoDisplayText(Env("", ":5", "wayland-1")),
            "no graphical display found (the X display :5 does not answer, and the Wayland "
            "display wayland-1 does not answer)");
}

// SDL's message is sorted by its wording. "No available video device" and "No available displays"
// start alike but fall on different sides, so matching on the shared beginning would hide a real
// failure behind the no-display line.
TEST(SdlVideoDriver, SaysWhatSdlSaidWhenItFailsForAnotherReason) {
  // Each row runs with only the X display set, so even "x11,wayland not available" names no
  // Wayland display.
  const std::string x_silent = "no graphical display found (the X display :5 does not answer)";
  const struct {
    std::string sdl_error, line;
  } cases[] = {
      // No driver on the list reached its display.
      {"x11 not available", x_silent},
      {"x11,wayland not available", x_silent},
      {"No available video device", x_silent},
      // A display answered, and SDL failed on it.
      {"No available displays", "cannot start SDL's video: No available displays"},
      {"Failed to create XKB context", "cannot start SDL's video: Failed to create XKB context"},
      {"", "cannot start SDL's video (SDL gives no reason)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VideoStartError(Env("", ":5"), c.sdl_error), c.line) << c.sdl_error;
}

// Two things are needed together: an X display in the environment and x11 somewhere in the chosen
// list. In users_x11 it comes second and still counts, as SDL may fall through to it.
TEST(SdlVideoDriver, TheGuardianWatchesXWhereSdlMayStartOnIt) {
  const DriverChoice ours{"", "x11,wayland", false};
  const DriverChoice users_x11{"", "wayland,x11", true};
  const DriverChoice users_wayland{"", "wayland", true};
  EXPECT_TRUE(WatchesXDisplay(Env("", ":5"), ours));
  EXPECT_TRUE(WatchesXDisplay(Env("", ":5"), users_x11));
  EXPECT_FALSE(WatchesXDisplay(Env("", ":5"), users_wayland));
  // This list does hold x11, so the unset display alone makes the answer false.
  EXPECT_FALSE(WatchesXDisplay(Env("", ""), ours));
}

}  // namespace
}  // namespace tw::sdl
