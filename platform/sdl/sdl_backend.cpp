#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "platform/sdl/present.h"
#include "platform/wayland/probe.h"
#include "platform/x11/connection.h"
#include "platform/x11/guardian.h"
#include "platform/x11/shm_present.h"
#include "raster/icon.h"

namespace tw {
namespace {

// Set by the hang-up signal (the terminal that started the program went
// away) and by the quit signal (Ctrl+\\ in that terminal). SDL already turns
// SIGINT and SIGTERM into a quit event; these two would otherwise end the
// process on the spot and leave the display at 640x480. The handler only
// records it; PumpMessages unloads the window on the window's own thread, as
// for any close request.
volatile std::sig_atomic_t g_end_signal = 0;

extern "C" void OnEndSignal(int) { g_end_signal = 1; }

// Catches `sig` unless it is ignored already (SIGHUP under nohup, say), in
// which case it stays ignored.
void CatchEnding(int sig) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// SDL's stand-ins for a display: they start without one and show nothing.
bool IsHeadlessDriver(const char* name) {
  return name == nullptr || std::strcmp(name, "offscreen") == 0 ||
         std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0;
}

// Whether a driver has any chance of finding its display. The Wayland
// client library finds its socket through XDG_RUNTIME_DIR unless
// WAYLAND_DISPLAY is a full path, and without either it only complains on
// stderr; X11 needs DISPLAY. The console's own driver (KMSDRM) is only
// for a user who names it: outside a text console it has nothing to show
// on, and SDL 2.26 crashes trying it where there is no input seat.
bool MightReach(const char* name) {
  const auto set = [](const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr && *v != '\0';
  };
  if (std::strcmp(name, "x11") == 0) return set("DISPLAY");
  if (std::strcmp(name, "wayland") == 0) {
    const char* wd = std::getenv("WAYLAND_DISPLAY");
    return set("XDG_RUNTIME_DIR") || (wd != nullptr && wd[0] == '/');
  }
  return false;
}

// Why no display could be opened, in plain words.
std::string NoDisplayText() {
  const auto value = [](const char* var) -> std::string {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
  };
  const std::string x = value("DISPLAY"), wl = value("WAYLAND_DISPLAY");
  std::string why;
  if (x.empty() && wl.empty())
    return "no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set)";
  if (!x.empty()) why = "the X display " + x + " does not answer";
  if (!wl.empty())
    why += (why.empty() ? "" : ", and ") + std::string("the Wayland display ") + wl +
           " does not answer";
  return "no graphical display found (" + why + ")";
}

// MouseDown's button codes: 1 left, 2 right, 4 middle, then the extra
// buttons; never 1 for anything but the left one.
int16_t ButtonCode(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    case SDL_BUTTON_X1: return 8;
    case SDL_BUTTON_X2: return 16;
    default: return 32;
  }
}

DevMode ToDevMode(const SDL_DisplayMode& m) {
  DevMode d;
  d.dmSize = sizeof(DevMode);
  d.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  d.dmBitsPerPel = SDL_BYTESPERPIXEL(m.format) * 8u;
  d.dmPelsWidth = static_cast<uint32_t>(m.w);
  d.dmPelsHeight = static_cast<uint32_t>(m.h);
  d.dmDisplayFrequency = static_cast<uint32_t>(m.refresh_rate);
  return d;
}

// A 32-bit ARGB cursor image of the icon: transparent where its AND mask is
// set, its colour elsewhere.
SDL_Cursor* MakeCursor(const unsigned char* ico, unsigned long size, std::string* error) {
  Icon icon;
  try {
    icon = ReadIcon(ico, size);
  } catch (const std::exception& e) {
    *error = std::string("cannot read the pointer image: ") + e.what();
    return nullptr;
  }
  SDL_Surface* img =
      SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (img == nullptr) {
    *error = std::string("cannot make the pointer image: ") + SDL_GetError();
    return nullptr;
  }
  for (int y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(img->pixels) + y * img->pitch);
    for (int x = 0; x < icon.width; ++x) {
      const size_t i = static_cast<size_t>(y) * icon.width + x;
      const uint32_t c = static_cast<uint32_t>(icon.colour[i]);  // 0x00BBGGRR
      const uint32_t rgb = (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
      row[x] = icon.transparent[i] ? 0u : 0xFF000000u | rgb;
    }
  }
  SDL_Cursor* cursor = SDL_CreateColorCursor(img, 0, 0);
  SDL_FreeSurface(img);
  if (cursor == nullptr) *error = std::string("cannot make the pointer: ") + SDL_GetError();
  return cursor;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowSpec& settings, std::string* error) {
  // A full-screen window on a display without a window manager sees its
  // focus come and go; it must not minimise itself for that.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window is borderless: no decorations to draw, so no decoration
  // library to load (and no lines of its own on stderr).
  SDL_SetHint("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0");
  // Wayland cannot change the output's mode; SDL would pretend to by having
  // the compositor stretch a 640x480 window by an uneven factor, which
  // blurs the hatch patterns. Full screen at the output's own size instead,
  // where the present scales by a whole factor like everywhere else.
  SDL_SetHint("SDL_VIDEO_WAYLAND_MODE_EMULATION", "0");
  // A session without a D-Bus session bus would have one started for SDL's
  // screen-saver call, left running after the program ends; the program
  // needs no bus of its own.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

  // With no display reachable SDL falls back to a driver that draws
  // nowhere, and the program would run unseen; only a user who names such a
  // driver in SDL_VIDEODRIVER gets it. Otherwise SDL may try, in its own
  // order, only the drivers that show something. A Wayland compositor is
  // asked first whether it has an input seat: SDL's own start-up crashes
  // without one, and a program that cannot be clicked cannot be ended.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool user_choice = asked != nullptr && *asked != '\0';
  const bool wayland_wanted =
      user_choice ? std::strstr(asked, "wayland") != nullptr : MightReach("wayland");
  const wayland::Probe compositor = wayland_wanted ? wayland::ProbeCompositor() : wayland::Probe{};
  const bool seatless = compositor.reachable && !compositor.seat;
  const char* no_seat =
      "the Wayland compositor offers no input seat (no pointer), so nothing could end the "
      "program; run it where there is a mouse";
  if (user_choice) {
    if (seatless) {
      // The user's list without its Wayland entry, if anything is left.
      std::string rest, list = asked;
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        if (!name.empty() && name != "wayland") rest += (rest.empty() ? "" : ",") + name;
        at = comma + 1;
      }
      if (rest.empty()) {
        *error = no_seat;
        return nullptr;
      }
      setenv("SDL_VIDEODRIVER", rest.c_str(), 1);
      asked = std::getenv("SDL_VIDEODRIVER");
    }
  } else {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const char* name = SDL_GetVideoDriver(i);
      if (IsHeadlessDriver(name) || !MightReach(name)) continue;
      if (std::strcmp(name, "wayland") == 0 && !(compositor.reachable && compositor.seat)) continue;
      if (!drivers.empty()) drivers += ',';
      drivers += name;
    }
    if (drivers.empty()) {
      *error = seatless ? no_seat : NoDisplayText();
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend);
  // The guardian that puts the X display's mode back if this process dies
  // at 640x480. Forked now, while the process is still one thread with no
  // connection to anything.
  const char* display_name = std::getenv("DISPLAY");
  if (display_name != nullptr && *display_name != '\0' &&
      (!user_choice || std::strstr(asked, "x11") != nullptr))
    b->guardian_.Start();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = NoDisplayText();
    return nullptr;
  }
  CatchEnding(SIGHUP);
  CatchEnding(SIGQUIT);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (IsHeadlessDriver(driver) && !user_choice) {
    *error = NoDisplayText();
    return nullptr;
  }
  b->x11_ = driver != nullptr && std::strcmp(driver, "x11") == 0;
  b->wayland_ = driver != nullptr && std::strcmp(driver, "wayland") == 0;
  // On X11 the window surface is copied to the screen by the server's own
  // image transfer; SDL 2.26 would otherwise route it through an OpenGL
  // texture, which on a display without a GPU is several times slower and
  // re-creates the window (and so loses its place) the first time it is
  // asked for. Wayland has no such transfer: there SDL's framebuffer goes
  // through its renderer, as SDL chooses by default.
  if (b->x11_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  b->back_color_ = settings.back_color;
  b->width_ = settings.width;
  b->height_ = settings.height;
  b->centred_ = settings.centred;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
  const int pos = settings.centred ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
  b->window_ = SDL_CreateWindow(settings.title, pos, pos, settings.width, settings.height, flags);
  if (b->window_ == nullptr) {
    *error = std::string("cannot create the window: ") + SDL_GetError();
    return nullptr;
  }
  if (b->x11_) x11::ExitOnLostServer();
  if (settings.pointer_ico != nullptr) {
    b->cursor_ = MakeCursor(settings.pointer_ico, settings.pointer_ico_size, error);
    if (b->cursor_ == nullptr) return nullptr;
    SDL_SetCursor(b->cursor_);
  }
  return b;
}

SdlBackend::~SdlBackend() {
  if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
  guardian_.Restored();
}

void SdlBackend::CoverDesktop() {
  // Placed and sized over the display first: without a window manager the
  // full-screen request alone leaves the window as it is.
  SDL_Rect bounds;
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) &&
      SDL_GetDisplayBounds(DisplayIndex(), &bounds) == 0) {
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int SdlBackend::DisplayIndex() const {
  const int i = SDL_GetWindowDisplayIndex(window_);
  return i < 0 ? 0 : i;
}

void SdlBackend::PaintBackColour() {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s == nullptr) return;
  const uint32_t c = static_cast<uint32_t>(back_color_);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
  SDL_UpdateWindowSurface(window_);
}

void SdlBackend::ShowWindow() {
  SDL_ShowWindow(window_);
  // A window that cannot be drawn on would leave an invisible full-screen
  // program: say so and stop instead. On Wayland SDL draws the window
  // surface with OpenGL ES; where no GL can be loaded, SDL 2.32 crashes
  // making the surface rather than failing, so GL is tried first.
  if (wayland_ && SDL_GL_LoadLibrary(nullptr) != 0)
    throw std::runtime_error(std::string("cannot draw on the window: ") + SDL_GetError());
  if (SDL_GetWindowSurface(window_) == nullptr)
    throw std::runtime_error(std::string("cannot draw on the window: ") + SDL_GetError());
  PaintBackColour();
}

// The window's own shared-memory present where SDL runs it on X11, else
// null: SDL's window surface is the way then (Wayland, a remote display, a
// server without MIT-SHM).
static std::unique_ptr<ShmPresent> OpenShmPresent(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  std::string why;
  return ShmPresent::Open(DisplayString(info.info.x11.display), info.info.x11.window, &why);
}

void SdlBackend::Present(const Surface& frame) {
  if (!shm_tried_) {
    shm_tried_ = true;
    shm_ = OpenShmPresent(window_);
  }
  if (shm_ != nullptr) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (shm_->Present(frame, std::min(kShownWidth, frame.Width()),
                      std::min(kShownHeight, frame.Height()), w, h)) {
      presented_ = true;
      return;
    }
    shm_.reset();  // the server refused it: SDL's way from now on
  }
  if (!PresentFrame(window_, frame))
    throw std::runtime_error(std::string("cannot draw on the window: ") + SDL_GetError());
  presented_ = true;
}

void SdlBackend::CheckConnection() {
  if (!wayland_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_WAYLAND &&
      wayland::ConnectionLost(info.info.wl.display)) {
    std::fprintf(stderr, "tarnwick: lost the connection to the Wayland compositor\n");
    std::fflush(nullptr);
    _exit(1);
  }
}

void SdlBackend::UnloadWindow() {
  if (events_ != nullptr) events_->Unload(0);
}

void SdlBackend::EndProcess(int status) {
  // Close the window and SDL before going: the blank pointer goes with the
  // window, and a display mode that SDL still holds is put back.
  if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
  cursor_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  guardian_.Restored();
  std::fflush(nullptr);
  std::exit(status);
}

PresentGeometry SdlBackend::Placement() const {
  int w = width_, h = height_;
  SDL_GetWindowSize(window_, &w, &h);
  return FitFrame(w, h, width_, height_);
}

bool SdlBackend::GetCursorPos(Point* p) {
  // Fetch what the server has said about the pointer, so the position is
  // that of now; the events stay queued for PumpMessages. In a window
  // larger than the frame the position is read back through the frame's
  // scale and place, so the cursor stays under the pointer.
  SDL_PumpEvents();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  *p = WindowToFrame(Placement(), Point{x, y});
  return true;
}

double SdlBackend::SecondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

void SdlBackend::PumpMessages() {
  if (g_end_signal != 0 && events_ != nullptr) {
    g_end_signal = 0;
    events_->Unload(0);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // Also what SIGINT and SIGTERM become, and what SDL makes of a
        // Wayland compositor that went away.
        CheckConnection();
        if (events_ != nullptr) events_->Unload(0);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (events_ != nullptr) events_->Unload(0);
        } else if (!presented_ && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
          PaintBackColour();
        }
        break;
      case SDL_MOUSEBUTTONDOWN: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const SDL_Keymod mods = SDL_GetModState();
        const int16_t shift =
            static_cast<int16_t>(((mods & KMOD_SHIFT) ? 1 : 0) | ((mods & KMOD_CTRL) ? 2 : 0) |
                                 ((mods & KMOD_ALT) ? 4 : 0));
        // Anywhere in the window counts, on the picture or on the black
        // around it.
        const Point at = WindowToFrame(Placement(), Point{e.button.x, e.button.y});
        if (events_ != nullptr)
          events_->MouseDown(ButtonCode(e.button.button), shift, static_cast<float>(at.x),
                             static_cast<float>(at.y));
        break;
      }
      default: break;  // the keyboard and everything else do nothing
    }
  }
}

void SdlBackend::SleepEx(uint32_t milliseconds, bool /*alertable*/) {
  // A sleep of 1 ms with the default 50 us of timer slack comes back about
  // 120 us late; with the least slack it ends when it was asked to.
  if (!slack_set_) {
    prctl(PR_SET_TIMERSLACK, 1ul, 0ul, 0ul, 0ul);
    slack_set_ = true;
  }
  SDL_Delay(milliseconds);
}

int SdlBackend::EnumDisplaySettingsA(const char* /*device*/, uint32_t mode_number, DevMode* mode) {
  SDL_DisplayMode m;
  const int display = DisplayIndex();
  if (mode_number == ENUM_CURRENT_SETTINGS) {
    if (SDL_GetCurrentDisplayMode(display, &m) != 0) return 0;
  } else {
    const int count = SDL_GetNumDisplayModes(display);
    if (count < 0 || mode_number >= static_cast<uint32_t>(count)) return 0;
    if (SDL_GetDisplayMode(display, static_cast<int>(mode_number), &m) != 0) return 0;
  }
  *mode = ToDevMode(m);
  return 1;
}

int32_t SdlBackend::ChangeDisplaySettingsA(DevMode* mode, uint32_t /*flags*/) {
  constexpr int32_t kBadMode = -2;
  const int display = DisplayIndex();
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return DISP_CHANGE_FAILED;
  SDL_DisplayMode current;
  if (SDL_GetCurrentDisplayMode(display, &current) != 0) current = desktop;
  const int w = (mode->dmFields & DM_PELSWIDTH) ? static_cast<int>(mode->dmPelsWidth) : current.w;
  const int h = (mode->dmFields & DM_PELSHEIGHT) ? static_cast<int>(mode->dmPelsHeight) : current.h;

  if (w == desktop.w && h == desktop.h) {
    // Back to the desktop: leaving full screen alone does not restore the
    // mode on every server, setting the window's mode to the desktop's does.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowDisplayMode(window_, &desktop);
      SDL_SetWindowFullscreen(window_, 0);
      if (centred_)
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    guardian_.Restored();
    return DISP_CHANGE_SUCCESSFUL;
  }

  // Only a mode the display lists, of exactly this size; the platform picks
  // depth and refresh.
  SDL_DisplayMode chosen{};
  bool found = false;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count && !found; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == w && m.h == h) {
      chosen = m;
      found = true;
    }
  }
  if (!found) {
    // The display has no such mode: cover it at its own size instead, and
    // the present shows the frame scaled up and centred on black.
    CoverDesktop();
    return kBadMode;
  }

  // A window of the mode's size, centred on it, starts at the display's
  // top-left corner. Move it there while it is still an ordinary window:
  // once it is full screen SDL no longer moves it, and without a window
  // manager nothing else does.
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  if (SDL_SetWindowDisplayMode(window_, &chosen) != 0) {
    CoverDesktop();
    return DISP_CHANGE_FAILED;
  }
  // Told first: should the process die during the switch, the guardian
  // finds the screen at the program's mode or still at the desktop's.
  guardian_.Switched(desktop.w, desktop.h, chosen.w, chosen.h);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return DISP_CHANGE_FAILED;
  return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace tw
