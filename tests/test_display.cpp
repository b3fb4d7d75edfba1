/*
 * Runs SetResolution and SaveResolution against a FakeBackend that lists scripted modes and logs
 * the calls and requested changes. The path under test reads the listed modes one after another
 * into the shared DisplayMode record, then puts the wanted size into that record and hands it over
 * as a request. Fields the size step leaves alone therefore show what the enumeration, or an
 * earlier call, put there. SavedWidth and SavedHeight carry the desktop size from SaveResolution
 * to the later restoring call.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "display/scr_resolution.h"
#include "tests/fake_backend.h"

namespace tw {
namespace {

using testing::FakeBackend;

// Marks four fields as valid, so a request whose dmFields names only two proves that SetResolution
// replaced the mask.
DevMode Mode(uint32_t w, uint32_t h, uint32_t bpp = 32, uint32_t hz = 60) {
  DevMode m;
  m.dmSize = sizeof(DevMode);
  m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  m.dmBitsPerPel = bpp;
  m.dmPelsWidth = w;
  m.dmPelsHeight = h;
  m.dmDisplayFrequency = hz;
  return m;
}

class SetResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record and the saved size live outside the fixture and would carry values from one test
    // into the next.
    DisplayMode = DevMode{};
    SavedWidth = 0;
    SavedHeight = 0;
    // Depth and frequency differ in each mode, so the values left in the record tell which one was
    // read last: 24 and 72 can only come from the third.
    fake.modes = {Mode(1024, 768), Mode(800, 600, 16, 75), Mode(640, 480, 24, 72)};
    fake.current = Mode(1024, 768);
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(fake.calls.begin(), fake.calls.end(), call));
  }
  FakeBackend fake;
};

TEST_F(SetResolutionTest, EnumeratesToTheEndThenAsksForWidthAndHeightOnly) {
  SetResolution(fake, 640.0f, 480.0f);
  // Modes 0, 1, 2 and the call that finds no mode 3, then one change.
  ASSERT_EQ(fake.calls, (std::vector<std::string>{"EnumDisplaySettingsA", "EnumDisplaySettingsA",
                                                  "EnumDisplaySettingsA", "EnumDisplaySettingsA",
                                                  "ChangeDisplaySettingsA"}));
  ASSERT_EQ(fake.changes.size(), 1u);
  const DevMode& asked = fake.changes[0];
  // DM_PELSWIDTH is 0x00080000 and DM_PELSHEIGHT 0x00100000. With the other bits clear, the depth
  // and frequency still in the record are not part of the request.
  EXPECT_EQ(asked.dmFields, 0x00180000u);
  EXPECT_EQ(asked.dmPelsWidth, 640u);
  EXPECT_EQ(asked.dmPelsHeight, 480u);
  // Everything else is what the last listed mode left in the record.
  EXPECT_EQ(asked.dmBitsPerPel, 24u);
  EXPECT_EQ(asked.dmDisplayFrequency, 72u);
  EXPECT_EQ(asked.dmSize, sizeof(DevMode));
  // Asked as a full-screen program's mode, which the system drops when the
  // process ends however it ends.
  EXPECT_EQ(fake.change_flags[0], CDS_FULLSCREEN);
}

TEST_F(SetResolutionTest, AlreadyAtTheSizeStillEnumeratesAndAsks) {
  // The current size already equals the target, so an early return would show up as missing calls.
  fake.current = Mode(640, 480);
  SetResolution(fake, 640.0f, 480.0f);
  EXPECT_EQ(Count("EnumDisplaySettingsA"), 4);
  EXPECT_EQ(Count("ChangeDisplaySettingsA"), 1);
}

TEST_F(SetResolutionTest, RoundsHalvesToEven) {
  struct Case {
    float w, h;
    uint32_t want_w, want_h;
  } const cases[] = {
      {640.5f, 479.5f, 640, 480},
      {641.5f, 480.5f, 642, 480},
      {639.4f, 480.6f, 639, 481},
      {0.0f, 0.0f, 0, 0},
  };
  // 640.5 goes down to the even 640 and 641.5 up to 642, while 480.6 is past the half and gives
  // 481. Adding 0.5 and truncating would turn 640.5 into 641.
  for (const Case& c : cases) {
    SetResolution(fake, c.w, c.h);
    EXPECT_EQ(fake.changes.back().dmPelsWidth, c.want_w) << c.w;
    EXPECT_EQ(fake.changes.back().dmPelsHeight, c.want_h) << c.h;
    EXPECT_EQ(fake.changes.back().dmFields, 0x00180000u);
  }
}

TEST_F(SetResolutionTest, NoModesListedStillRequestsFromTheOldRecord) {
  fake.modes.clear();
  // What an earlier call left behind is kept when nothing overwrites it.
  DisplayMode = Mode(1280, 1024, 32, 85);
  SetResolution(fake, 640.0f, 480.0f);
  // The first call already finds no mode 0, so the enumeration ends there.
  EXPECT_EQ(Count("EnumDisplaySettingsA"), 1);
  ASSERT_EQ(fake.changes.size(), 1u);
  EXPECT_EQ(fake.changes[0].dmFields, 0x00180000u);
  EXPECT_EQ(fake.changes[0].dmPelsWidth, 640u);
  EXPECT_EQ(fake.changes[0].dmBitsPerPel, 32u);
  EXPECT_EQ(fake.changes[0].dmDisplayFrequency, 85u);
}

TEST_F(SetResolutionTest, NoModesOnAFreshRecordAsksWithZeroElsewhere) {
  fake.modes.clear();
  SetResolution(fake, 640.0f, 480.0f);
  ASSERT_EQ(fake.changes.size(), 1u);
  // Only the enumeration fills these fields, so with an empty list the zeros from SetUp go out
  // unchanged.
  EXPECT_EQ(fake.changes[0].dmSize, 0u);
  EXPECT_EQ(fake.changes[0].dmBitsPerPel, 0u);
  EXPECT_EQ(fake.changes[0].dmPelsWidth, 640u);
}

TEST_F(SetResolutionTest, RefusedChangeIsIgnored) {
  fake.refuse_changes = true;
  SetResolution(fake, 640.0f, 480.0f);
  // One request and no second try; the desktop keeps its 1024.
  EXPECT_EQ(fake.changes.size(), 1u);
  EXPECT_EQ(fake.current.dmPelsWidth, 1024u);
}

TEST_F(SetResolutionTest, SaveThenRestoreReturnsToTheDesktop) {
  // Has to come before the first change, because it stores whatever size is current at that
  // moment.
  SaveResolution(fake);
  EXPECT_EQ(SavedWidth, 1024);
  EXPECT_EQ(SavedHeight, 768);
  SetResolution(fake, 640.0f, 480.0f);
  EXPECT_EQ(fake.current.dmPelsWidth, 640u);
  // The exit call starts from the record the start-up left; the
  // enumeration overwrites it before the size is set.
  SetResolution(fake, static_cast<float>(SavedWidth), static_cast<float>(SavedHeight));
  ASSERT_EQ(fake.changes.size(), 2u);
  EXPECT_EQ(fake.changes[1].dmPelsWidth, 1024u);
  EXPECT_EQ(fake.changes[1].dmPelsHeight, 768u);
  // The restore brings back width and height only: 24 comes from the last listed mode, although
  // the desktop started at 32.
  EXPECT_EQ(fake.changes[1].dmBitsPerPel, 24u);
  EXPECT_EQ(fake.current.dmPelsWidth, 1024u);
  EXPECT_EQ(fake.current.dmPelsHeight, 768u);
}

}  // namespace
}  // namespace tw
