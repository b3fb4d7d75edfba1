/*
 * Passes mode requests to the X11 monitors object and remembers what the way back needs. The first
 * Switch records the desktop's size, which IsDesktopSize compares against; each Switch also
 * records its own size, which Resume asks for again after a Suspend that had a switched mode to
 * undo. Cover fits the window to the monitor it lies on.
 */
#include "platform/sdl/randr_modes.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/sdl/window_system.h"
#include "platform/x11/connection.h"

namespace tw::sdl {
namespace {

DevMode ToDevMode(const x11::ModeInfo& m) {
  DevMode d;
  d.dmSize = sizeof(DevMode);
  d.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  d.dmBitsPerPel = 32;
  d.dmPelsWidth = m.width;
  d.dmPelsHeight = m.height;
  // Rounded to whole hertz, so 59.94 is reported as 60.
  d.dmDisplayFrequency = static_cast<uint32_t>(std::lround(m.rate));
  return d;
}

// The way back's one line, where it has one: the user's to know, whatever
// TARNWICK_VERBOSE says.
void Say(const std::string& line) {
  if (!line.empty()) std::fputs(line.c_str(), stderr);
}

}  // namespace

RandrModes::RandrModes(std::unique_ptr<x11::Monitors> monitors, SDL_Window* window,
                       x11::Guardian* guardian)
    : monitors_(std::move(monitors)), window_(window), guardian_(guardian) {}

int RandrModes::Enumerate(uint32_t mode_number, DevMode* mode) {
  if (mode_number == ENUM_CURRENT_SETTINGS) {
    const std::optional<x11::ModeInfo> now = monitors_->CurrentMode();
    if (!now) return 0;
    *mode = ToDevMode(*now);
    return 1;
  }
  // Number 0 reads the list afresh; later numbers index that copy, so one enumeration sees one
  // list.
  if (mode_number == 0 || modes_.empty()) modes_ = monitors_->Modes();
  if (mode_number >= modes_.size()) return 0;
  *mode = ToDevMode(modes_[mode_number]);
  return 1;
}

std::optional<ModeSize> RandrModes::CurrentSize() {
  const std::optional<x11::ModeInfo> now = monitors_->CurrentMode();
  if (!now) return std::nullopt;
  return ModeSize{now->width, now->height};
}

bool RandrModes::IsDesktopSize(ModeSize size) { return desktop_size_ && *desktop_size_ == size; }

int32_t RandrModes::Switch(ModeSize size) {
  // Kept from the first switch on: after 640 x 480, a switch to 800 x 600 must not record 640 x
  // 480 as the desktop's.
  if (!desktop_size_) desktop_size_ = CurrentSize();
  set_ = size;
  return monitors_->Switch(size.width, size.height, guardian_);
}

void RandrModes::Restore() { Say(monitors_->Restore(guardian_)); }

void RandrModes::Suspend() {
  // Read before Restore undoes the switch; when false, Resume leaves the monitor alone.
  switch_again_ = monitors_->Switched();
  if (switch_again_) Say(monitors_->Restore(guardian_));
}

void RandrModes::Resume() {
  // The layout is recorded afresh: the user may have changed it meanwhile.
  if (switch_again_) monitors_->Switch(set_.width, set_.height, guardian_);
  switch_again_ = false;
}

void RandrModes::Cover() {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  // The window's centre picks the monitor: 640 x 480 at (100, 50) asks about (420, 290).
  const std::optional<x11::Rect> area = monitors_->Area(x + w / 2, y + h / 2);
  if (!area) return;
  if (x != area->x || y != area->y) SDL_SetWindowPosition(window_, area->x, area->y);
  if (w != area->width || h != area->height) SDL_SetWindowSize(window_, area->width, area->height);
  const SDL_SysWMinfo info = WindowSystemInfo(window_);
  if (info.subsystem == SDL_SYSWM_X11)
    x11::AskFullScreen(info.info.x11.display, info.info.x11.window,
                       (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0);
}

}  // namespace tw::sdl
