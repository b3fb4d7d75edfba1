#include "platform/backend.h"

namespace {
// The program's values of the mode and button constants, taken before
// <windows.h> turns their names into its macros.
constexpr uint32_t kPelsWidth = tw::DM_PELSWIDTH;
constexpr uint32_t kPelsHeight = tw::DM_PELSHEIGHT;
constexpr uint32_t kBitsPerPel = tw::DM_BITSPERPEL;
constexpr uint32_t kFrequency = tw::DM_DISPLAYFREQUENCY;
constexpr uint32_t kCurrent = tw::ENUM_CURRENT_SETTINGS;
constexpr int32_t kSuccessful = tw::DISP_CHANGE_SUCCESSFUL;
constexpr int32_t kFailed = tw::DISP_CHANGE_FAILED;
constexpr int32_t kBadMode = tw::DISP_CHANGE_BADMODE;
}  // namespace

#include "platform/win32/win32_convert.h"

// The records and codes pass between the program and the system unchanged.
static_assert(kPelsWidth == DM_PELSWIDTH && kPelsHeight == DM_PELSHEIGHT &&
              kBitsPerPel == DM_BITSPERPEL && kFrequency == DM_DISPLAYFREQUENCY);
static_assert(kCurrent == ENUM_CURRENT_SETTINGS);
static_assert(kSuccessful == DISP_CHANGE_SUCCESSFUL && kFailed == DISP_CHANGE_FAILED &&
              kBadMode == DISP_CHANGE_BADMODE);

namespace tw::win32 {

int16_t ButtonCode(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_LBUTTONDOWN: return kLeftButton;
    case WM_RBUTTONDOWN: return kRightButton;
    case WM_MBUTTONDOWN: return kMiddleButton;
    case WM_XBUTTONDOWN:
      return GET_XBUTTON_WPARAM(wparam) == XBUTTON2 ? kExtraButton2 : kExtraButton1;
    default: return 0;
  }
}

int16_t ShiftState(WPARAM wparam, bool alt_down) {
  return static_cast<int16_t>(((wparam & MK_SHIFT) ? 1 : 0) | ((wparam & MK_CONTROL) ? 2 : 0) |
                              (alt_down ? 4 : 0));
}

DevMode FromDevModeA(const DEVMODEA& dm) {
  DevMode d;
  d.dmSize = dm.dmSize;
  d.dmDriverExtra = dm.dmDriverExtra;
  d.dmFields = dm.dmFields;
  d.dmBitsPerPel = dm.dmBitsPerPel;
  d.dmPelsWidth = dm.dmPelsWidth;
  d.dmPelsHeight = dm.dmPelsHeight;
  d.dmDisplayFlags = dm.dmDisplayFlags;
  d.dmDisplayFrequency = dm.dmDisplayFrequency;
  return d;
}

DEVMODEA ToDevModeA(const DevMode& mode) {
  DEVMODEA dm{};
  // The record that goes to the system is always a whole DEVMODEA with no
  // driver data behind it, whatever sizes the program's copy holds.
  dm.dmSize = sizeof(DEVMODEA);
  dm.dmDriverExtra = 0;
  dm.dmFields = mode.dmFields;
  dm.dmBitsPerPel = mode.dmBitsPerPel;
  dm.dmPelsWidth = mode.dmPelsWidth;
  dm.dmPelsHeight = mode.dmPelsHeight;
  dm.dmDisplayFlags = mode.dmDisplayFlags;
  dm.dmDisplayFrequency = mode.dmDisplayFrequency;
  return dm;
}

}  // namespace tw::win32
