#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL.h>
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/sdl/mode_switch.h"
#include "platform/sdl/present.h"
#include "platform/sdl/randr_modes.h"
#include "platform/sdl/sdl_modes.h"
#include "platform/sdl/start.h"
#include "platform/sdl/video_driver.h"
#include "platform/sdl/window_system.h"
#include "platform/verbose.h"
#include "platform/wayland/probe.h"
#include "platform/x11/connection.h"
#include "platform/x11/guardian.h"
#include "platform/x11/monitors.h"
#include "platform/x11/shm_present.h"
#include "raster/icon.h"

namespace tw::sdl {
namespace {

// Set by the hang-up signal (the terminal that started the program went
// away) and by the quit signal (Ctrl+\\ in that terminal). SDL already turns
// SIGINT and SIGTERM into a quit event; these two would otherwise end the
// process on the spot and leave the display at 640x480. The handler only
// records it; PumpMessages unloads the window on the window's own thread, as
// for any close request.
volatile std::sig_atomic_t g_end_signal = 0;

extern "C" void OnEndSignal(int) { g_end_signal = 1; }

// Set by SIGTSTP (Ctrl+Z in the terminal): the process is to stop, but only
// once PumpMessages has put the desktop back and shown the pointer, so that
// the user can see the terminal to continue it.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int) { g_stop_signal = 1; }

// Catches `sig` with `handler` unless it is ignored already (SIGHUP under
// nohup, SIGTSTP where there is no job control, say), in which case it stays
// ignored.
void Catch(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// MouseDown's button code of an SDL button.
int16_t ButtonCode(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    case SDL_BUTTON_X1: return kExtraButton1;
    case SDL_BUTTON_X2: return kExtraButton2;
    default: return kOtherButton;
  }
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

// The SDL window's part in a stop (Ctrl+Z).
class SdlStoppingWindow final : public StoppingWindow {
 public:
  explicit SdlStoppingWindow(SDL_Window* window) : window_(window) {}
  void Hide() override { SDL_HideWindow(window_); }
  void Show() override { SDL_ShowWindow(window_); }
  void Stop() override {
    std::fflush(nullptr);
    // Stopped as SIGTSTP stops a process, so that the shell sees it stop;
    // the handler is back once continued.
    struct sigaction dfl {
    }, old{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old);
    kill(getpid(), SIGTSTP);
    sigaction(SIGTSTP, &old, nullptr);
    g_stop_signal = 0;
  }

 private:
  SDL_Window* window_;
};

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowSpec& settings, std::string* error) {
  const VideoStart start = PrepareVideoStart();
  if (!start.choice.error.empty()) {
    *error = start.choice.error;
    return nullptr;
  }
  const DriverEnvironment& env = start.env;
  const DriverChoice& choice = start.choice;
  std::unique_ptr<SdlBackend> b(new SdlBackend);
  b->verbose_ = VerboseWanted();
  b->StartGuardian(env, choice);
  if (!b->StartVideo(start, error)) return nullptr;
  std::unique_ptr<x11::Monitors> monitors = b->OpenMonitors(env);
  b->PreparePresent();
  if (!b->MakeWindow(settings, monitors.get(), error)) return nullptr;
  if (monitors != nullptr)
    b->modes_ = std::make_unique<RandrModes>(std::move(monitors), b->window_, &b->guardian_);
  else
    b->modes_ = std::make_unique<SdlModes>(b->window_, &b->guardian_, settings.centred);
  return b;
}

void SdlBackend::Note(const std::string& text) const {
  if (verbose_) std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

void SdlBackend::StartGuardian(const DriverEnvironment& env, const DriverChoice& choice) {
  // Forked now, while the process is still one thread with no connection
  // to anything.
  if (!WatchesXDisplay(env, choice)) {
    Note(env.display.empty() ? "guardian: none (DISPLAY is not set)"
                             : "guardian: none (SDL_VIDEODRIVER names no x11)");
    return;
  }
  std::string why;
  if (!guardian_.Start(&why)) {
    // Not the normal run's: said whether or not the notes are asked for.
    std::fprintf(stderr,
                 "tarnwick: cannot start the guardian (%s); should the program be killed, "
                 "nothing puts the display mode back\n",
                 why.c_str());
    return;
  }
  Note("guardian: watching the X display " + env.display + " (pid " +
       std::to_string(guardian_.Pid()) + ")");
}

bool SdlBackend::StartVideo(const VideoStart& start, std::string* error) {
  if (!InitVideo(start, error)) return false;
  Catch(SIGHUP, OnEndSignal);
  Catch(SIGQUIT, OnEndSignal);
  Catch(SIGTSTP, OnStopSignal);
  const char* driver = SDL_GetCurrentVideoDriver();
  x11_ = driver != nullptr && std::strcmp(driver, "x11") == 0;
  wayland_ = driver != nullptr && std::strcmp(driver, "wayland") == 0;
  Note(std::string("video driver: ") + (driver != nullptr ? driver : "none") +
       " (allowed: " + start.choice.drivers + ")");
  return true;
}

std::unique_ptr<x11::Monitors> SdlBackend::OpenMonitors(const DriverEnvironment& env) {
  if (!x11_) {
    Note("mode switch: SDL's (SDL does not run the window on X11)");
    return nullptr;
  }
  std::string why;
  std::unique_ptr<x11::Monitors> monitors = x11::Monitors::Open(env.display, &why);
  if (monitors == nullptr) {
    Note("mode switch: SDL's (" + why + ")");
    return nullptr;
  }
  // Naming the monitor asks the server: only for a note that is printed.
  if (verbose_)
    Note("mode switch: RandR, on the monitor " + monitors->Name() + " (under the pointer)");
  return monitors;
}

void SdlBackend::PreparePresent() {
  // On X11 the window surface is copied to the screen by the server's own
  // image transfer; SDL 2.26 would otherwise route it through an OpenGL
  // texture, which on a display without a GPU is several times slower and
  // re-creates the window (and so loses its place) the first time it is
  // asked for. Wayland has no such transfer: there SDL's framebuffer goes
  // through its renderer, as SDL chooses by default.
  if (x11_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool SdlBackend::MakeWindow(const WindowSpec& settings, x11::Monitors* monitors,
                            std::string* error) {
  back_color_ = settings.back_color;
  width_ = settings.width;
  height_ = settings.height;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
  int x = settings.centred ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED, y = x;
  // Centred on the program's monitor, the one that is switched.
  if (monitors != nullptr && settings.centred)
    if (const std::optional<x11::Rect> area = monitors->Area(0, 0)) {
      x = area->x + (area->width - settings.width) / 2;
      y = area->y + (area->height - settings.height) / 2;
    }
  window_ = SDL_CreateWindow(settings.title, x, y, settings.width, settings.height, flags);
  if (window_ == nullptr) {
    *error = std::string("cannot create the window: ") + SDL_GetError();
    return false;
  }
  if (x11_) x11::ExitOnLostServer();
  if (settings.pointer_ico != nullptr) {
    cursor_ = MakeCursor(settings.pointer_ico, settings.pointer_ico_size, error);
    if (cursor_ == nullptr) return false;
    SDL_SetCursor(cursor_);
  }
  // Where this cannot be made, the black around the picture keeps the
  // blank pointer.
  arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  return true;
}

SdlBackend::~SdlBackend() { Close(); }

void SdlBackend::Close() {
  // The desktop's mode back first, then the pointers and the window (the
  // blank pointer goes with it), then SDL, which puts back a display mode
  // that it still holds.
  if (modes_ != nullptr) modes_->Restore();
  modes_.reset();
  if (cursor_ != nullptr) SDL_FreeCursor(cursor_);
  cursor_ = nullptr;
  if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
  arrow_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  guardian_.Restored();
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

void SdlBackend::OpenShmPresent() {
  std::string why = "SDL does not run the window on X11";
  const SDL_SysWMinfo info = WindowSystemInfo(window_);
  if (info.subsystem == SDL_SYSWM_X11)
    shm_ = x11::ShmPresent::Open(DisplayString(info.info.x11.display), info.info.x11.window, &why);
  Note(shm_ != nullptr ? "present: shared memory" : "present: SDL's window surface (" + why + ")");
}

void SdlBackend::Present(const Surface& frame) {
  if (!shm_tried_) {
    shm_tried_ = true;
    OpenShmPresent();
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
    Note("present: SDL's window surface from now on (the shared-memory present failed)");
  }
  if (!PresentFrame(window_, frame))
    throw std::runtime_error(std::string("cannot draw on the window: ") + SDL_GetError());
  presented_ = true;
}

// The present taken a band of rows at a time, which only the shared-memory
// images take: SDL's window surface is SDL's to lock and put, so there the
// loop draws the frame whole and calls Present.
bool SdlBackend::StartPresent(const Surface& frame) {
  if (!shm_tried_) {
    shm_tried_ = true;
    OpenShmPresent();
  }
  if (shm_ == nullptr) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (shm_->Start(std::min(kShownWidth, frame.Width()), std::min(kShownHeight, frame.Height()), w,
                  h))
    return true;
  shm_.reset();  // the server refused it: SDL's way from now on
  Note("present: SDL's window surface from now on (the shared-memory present failed)");
  return false;
}

void SdlBackend::PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) {
  if (shm_ != nullptr) shm_->WriteRows(frame, row_begin, row_end);
}

void SdlBackend::FinishPresent(const Surface& frame) {
  if (shm_ != nullptr && shm_->Finish()) {
    presented_ = true;
    return;
  }
  shm_.reset();
  Note("present: SDL's window surface from now on (the shared-memory present failed)");
  Present(frame);
}

void SdlBackend::CheckConnection() {
  if (!wayland_) return;
  const SDL_SysWMinfo info = WindowSystemInfo(window_);
  if (info.subsystem == SDL_SYSWM_WAYLAND && wayland::ConnectionLost(info.info.wl.display)) {
    std::fprintf(stderr, "tarnwick: lost the connection to the Wayland compositor\n");
    std::fflush(nullptr);
    _exit(1);
  }
}

void SdlBackend::UnloadWindow() {
  if (events_ != nullptr) events_->Unload(0);
}

void SdlBackend::EndProcess(int status) {
  Close();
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
  const PresentGeometry g = Placement();
  ShowSystemPointer(!g.Shows(Point{x, y}));
  *p = WindowToFrame(g, Point{x, y});
  return true;
}

void SdlBackend::ShowSystemPointer(bool show) {
  if (show == arrow_shown_ || arrow_ == nullptr || cursor_ == nullptr) return;
  arrow_shown_ = show;
  SDL_SetCursor(show ? arrow_ : cursor_);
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
  if (g_stop_signal != 0) {
    g_stop_signal = 0;
    SdlStoppingWindow window(window_);
    StopAndContinue(*modes_, window);
  }
  if (modes_->TakeChanges()) modes_->Cover();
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
  return modes_->Enumerate(mode_number, mode);
}

int32_t SdlBackend::ChangeDisplaySettingsA(DevMode* mode, uint32_t /*flags*/) {
  return ChangeMode(*modes_, *mode);
}

}  // namespace tw::sdl
