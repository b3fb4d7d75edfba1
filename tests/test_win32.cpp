// The Windows build's own pieces that work without a display: the
// present's pixel order, the mode record and the mouse messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/present_geometry.h"
#include "platform/present_rows.h"
#include "platform/win32/win32_convert.h"
#include "raster/surface.h"

namespace tw::win32 {
namespace {

TEST(Win32Present, SwapsRedAndBlueAndTakesTheTopLeftOfALargerFrame) {
  Surface Q(641, 481);
  SetBackColor(Q, 0);
  // Surface pixels keep red in the low byte, so 0x00332211 is red 0x11, green 0x22, blue 0x33. The
  // kXRGB buffer has red on top, which gives 0x00112233.
  Q.SetPixel(0, 0, 0x00332211u);
  Q.SetPixel(639, 479, 0x00FFEEDDu);
  Q.SetPixel(640, 0, 0x00ABCDEFu);  // outside the presented 640 x 480
  Q.SetPixel(0, 1, 0x000000FFu);
  // As the Win32 present writes its buffer for the 640 x 480 window.
  std::vector<uint32_t> dib(640 * 480, 0xDEADBEEFu);
  // The stride is 640 * 4 bytes, the window's and not the 641-pixel surface's. Were column 640
  // copied too, 0x00ABCDEF would land in dib[640], where row 1 has to begin.
  WriteWindowImage(Q, FitFrame(640, 480, 640, 480), dib.data(), 640 * 4, PixelOrder::kXRGB, 0);
  EXPECT_EQ(dib[0], 0x00112233u);
  EXPECT_EQ(dib[639 + 479 * 640], 0x00DDEEFFu);
  EXPECT_EQ(dib[640], 0x00FF0000u);  // row 1 starts right after row 0
  EXPECT_EQ(dib[639], 0u);
}

TEST(Win32Mode, RecordsMapBothWaysAndTheSystemCopyIsAlwaysWhole) {
  DevMode m;
  // Neither this size nor the 99 extra bytes may reach the system copy: ToDevModeA puts
  // sizeof(DEVMODEA) and 0 in their place.
  m.dmSize = 7;
  m.dmDriverExtra = 99;
  m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  m.dmBitsPerPel = 32;
  m.dmPelsWidth = 640;
  m.dmPelsHeight = 480;
  m.dmDisplayFlags = 2;
  m.dmDisplayFrequency = 60;
  const DEVMODEA dm = ToDevModeA(m);
  EXPECT_EQ(dm.dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(dm.dmDriverExtra, 0);
  EXPECT_EQ(dm.dmFields, 0x00180000u);
  // The depth is carried over although dmFields does not flag DM_BITSPERPEL.
  EXPECT_EQ(dm.dmBitsPerPel, 32u);
  EXPECT_EQ(dm.dmPelsWidth, 640u);
  EXPECT_EQ(dm.dmPelsHeight, 480u);
  EXPECT_EQ(dm.dmDisplayFlags, 2u);
  EXPECT_EQ(dm.dmDisplayFrequency, 60u);

  const DevMode back = FromDevModeA(dm);
  EXPECT_EQ(back.dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(back.dmFields, m.dmFields);
  EXPECT_EQ(back.dmPelsWidth, 640u);
  EXPECT_EQ(back.dmPelsHeight, 480u);
  EXPECT_EQ(back.dmBitsPerPel, 32u);
  EXPECT_EQ(back.dmDisplayFrequency, 60u);
}

TEST(Win32Mouse, ButtonCodesAndShiftState) {
  struct Case {
    UINT message;
    WPARAM wparam;
    int16_t code;
  };
  // The code follows the message, not the buttons held: a right press with the left still down
  // gives 2. Both X buttons share one message, and the high word of wparam tells them apart.
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, 1},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, 2},
      {WM_MBUTTONDOWN, MK_MBUTTON, 4},
      {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), 8},
      {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), 16},
      {WM_LBUTTONUP, 0, 0},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, 0},
      {WM_MOUSEMOVE, MK_LBUTTON, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ButtonCode(c.message, c.wparam), c.code) << "message 0x" << std::hex << c.message;

  EXPECT_EQ(ShiftState(0, false), 0);
  // Mouse button bits add nothing. Shift counts 1, Control 2 and the second argument 4, so all
  // three together give 7.
  EXPECT_EQ(ShiftState(MK_SHIFT | MK_LBUTTON, false), 1);
  EXPECT_EQ(ShiftState(MK_CONTROL, false), 2);
  EXPECT_EQ(ShiftState(MK_SHIFT | MK_CONTROL, true), 7);
}

}  // namespace
}  // namespace tw::win32
