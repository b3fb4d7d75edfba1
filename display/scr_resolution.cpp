#include "display/scr_resolution.h"

#include "helpers/mainm.h"

namespace tw {

int32_t SavedWidth = 0;
int32_t SavedHeight = 0;
DevMode DisplayMode;

void SetResolution(Backend& backend, const float& width, const float& height) {
  // Walk the whole list; each listed mode overwrites the record in turn.
  for (uint32_t n = 0; backend.EnumDisplaySettingsA(nullptr, n, &DisplayMode) != 0; ++n) {
  }
  DisplayMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  DisplayMode.dmPelsWidth = static_cast<uint32_t>(RoundHalfEven(width));
  DisplayMode.dmPelsHeight = static_cast<uint32_t>(RoundHalfEven(height));
  // A full-screen program's mode: should the process end without its own
  // restore (killed, crashed), the system itself returns to the desktop's.
  backend.ChangeDisplaySettingsA(&DisplayMode, CDS_FULLSCREEN);
}

void SaveResolution(Backend& backend) {
  DevMode now;
  if (backend.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now) == 0) return;
  SavedWidth = static_cast<int32_t>(now.dmPelsWidth);
  SavedHeight = static_cast<int32_t>(now.dmPelsHeight);
}

}  // namespace tw
