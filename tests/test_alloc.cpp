// The frame loop allocates nothing once it runs: a few hundred frames made by
// RunFrame with the real composition, the pointer moving so that the trail
// changes length, and the present copying into a window-sized picture.
//
// Every test of the binary shares the global operator new below; it only
// counts and passes through, and only this test reads the count.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "raster/surface.h"
#include "render/frame_loop.h"
#include "window/started_scene.h"

namespace {

std::atomic<uint64_t> g_news{0};

void* Allocate(size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(size_t n, std::align_val_t a) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  const size_t al = static_cast<size_t>(a);
  const size_t bytes = (n + al - 1) / al * al;
#if defined(_WIN32)
  void* p = _aligned_malloc(bytes ? bytes : al, al);
#else
  void* p = std::aligned_alloc(al, bytes ? bytes : al);
#endif
  if (p) return p;
  throw std::bad_alloc();
}

void FreeAligned(void* p) {
#if defined(_WIN32)
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAligned(p);
}

namespace tw {
namespace {

// A desktop that allocates nothing itself: the pointer walks a fixed path,
// the clock steps a tenth of a second per reading, and the present copies
// the frame into a picture made beforehand.
class QuietBackend : public Backend {
 public:
  Surface window{640, 480};
  int presents = 0;
  void SetHandlers(WindowEvents*) override {}
  void ShowWindow() override {}
  void Present(const Surface& frame) override {
    BitBlt(window, 0, 0, 640, 480, frame, 0, 0, SRCCOPY);
    ++presents;
  }
  // Every other frame taken in bands, as the shared-memory present takes it.
  bool StartPresent(const Surface&) override { return presents % 2 == 1; }
  void PresentRows(const Surface& frame, int32_t row_begin, int32_t row_end) override {
    BitBlt(window, 0, row_begin, 640, row_end - row_begin, frame, 0, row_begin, SRCCOPY);
  }
  void FinishPresent(const Surface&) override { ++presents; }
  void UnloadWindow() override {}
  [[noreturn]] void EndProcess(int) override { std::abort(); }
  bool GetCursorPos(Point* p) override {
    // Steps of 0 to 120 pixels, some off the picture: no trail, short and
    // long ones, and stamps cut at the edges.
    static constexpr Point kPath[] = {{100, 100}, {100, 100}, {130, 140}, {250, 60},
                                      {-20, 470}, {630, 10},  {320, 240}, {660, 500}};
    *p = kPath[step_++ % (sizeof kPath / sizeof kPath[0])];
    return true;
  }
  double SecondsSinceMidnight() override { return clock_ += 0.1; }
  void PumpMessages() override {}
  void SleepEx(uint32_t, bool) override {}
  int EnumDisplaySettingsA(const char*, uint32_t, DevMode*) override { return 0; }
  int32_t ChangeDisplaySettingsA(DevMode*, uint32_t) override { return 0; }

 private:
  unsigned step_ = 0;
  double clock_ = 0;
};

TEST(FrameAllocations, NoneOnceTheLoopRuns) {
  StartedScene sc;
  const int16_t NoBlur = 0;
  const FrameParts parts{sc.Q, sc.W, sc.bank, NoBlur};
  LoopState s;
  QuietBackend b;
  // The first frames may warm up whatever is made once (the font, ...).
  for (int i = 0; i < 8; ++i) RunFrame(b, parts, s);

  const uint64_t before = g_news.load();
  for (int i = 0; i < 300; ++i) RunFrame(b, parts, s);
  const uint64_t after = g_news.load();
  EXPECT_EQ(after - before, 0u) << "allocations in 300 frames";
  EXPECT_EQ(b.presents, 308);
  EXPECT_GT(s.Fps, 0);  // the counters ran: the text changed length too

  // The counter does see allocations: the test would catch one. The pointer
  // goes through a volatile, or clang drops the new and delete pair.
  const uint64_t probe = g_news.load();
  int* volatile one = new int(7);
  EXPECT_EQ(*one, 7);
  delete one;
  EXPECT_EQ(g_news.load() - probe, 1u);
}

}  // namespace
}  // namespace tw
