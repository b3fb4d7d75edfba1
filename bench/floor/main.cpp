// tarnwick-floor: the fastest a frame loop can go on this display, several
// ways, measured in interleaved rounds in one run on one 640 x 480
// borderless window. Each loop does what the program's frame loop does
// around its composition, and composes nothing:
//
//   limit      pumps the events and sleeps 1 ms with the least timer slack,
//              as the program does: the bound of its loop;
//   sdl        presents a frame through SDL2's window surface (the
//              program's fallback present), pumps, sleeps at the default
//              timer slack: what a plain SDL2 program gets;
//   sdl-slack  the same with the least timer slack;
//   shm        presents a blank frame through the X11 shared-memory images
//              (the program's present where the display has MIT-SHM), pumps,
//              sleeps with the least slack.
//
// Every round runs each loop for the same time, in an order that turns from
// round to round; each line gives the frames per second and the CPU time
// per frame of this thread (and of the X server, given its pid). The last
// lines give the medians and their ratios.
//
//   tarnwick-floor [--rounds N] [--seconds S] [--server-pid PID]
//     N rounds (default 5) of S seconds per loop (default 1, up to 60)
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/floor/rounds.h"
#include "bench/stats.h"
#include "platform/sdl/present.h"
#include "platform/sdl/start.h"
#include "platform/x11/shm_present.h"
#include "raster/surface.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds a process has run on a processor (its first schedstat field, in
// ns); negative when it cannot be read.
double ProcessCpu(long pid) {
  if (pid <= 0) return -1;
  const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  unsigned long long ns = 0;
  const bool ok = std::fscanf(f, "%llu", &ns) == 1;
  std::fclose(f);
  return ok ? static_cast<double>(ns) * 1e-9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const tw::bench::FloorOptions opt = tw::bench::ReadFloorOptions(argc, argv, true);
  const long seconds = opt.seconds, server_pid = opt.server_pid;
  if (server_pid > 0 && ProcessCpu(server_pid) < 0)
    tw::bench::FloorUsage(
        "--server-pid " + std::to_string(server_pid) + " is no process whose time can be read",
        true);

  // SDL starts as it does for the program: on a driver that shows
  // something, never on a Wayland compositor without an input seat (where
  // SDL's start crashes), without a D-Bus daemon of its own left behind; the
  // window surface goes to the screen by the platform's own image transfer.
  const tw::sdl::VideoStart start = tw::sdl::PrepareVideoStart();
  std::string error = start.choice.error;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (error.empty() && !tw::sdl::InitVideo(start, &error)) SDL_Quit();
  if (!error.empty()) {
    std::fprintf(stderr, "tarnwick-floor: %s\n", error.c_str());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Tarnwick floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    std::fprintf(stderr, "tarnwick-floor: cannot create the window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // A frame the size of the program's back buffer: patterned for SDL's
  // surface, black for the shared-memory present (the write costs the same).
  tw::Surface frame(641, 481), blank(641, 481);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixel(x, y, static_cast<uint32_t>(x * 0x010203 + y * 0x030102) & 0xFFFFFFu);

  constexpr int kLimit = 0, kSdl = 1, kSdlSlack = 2, kShm = 3, kLoops = 4;
  tw::bench::FloorLoop loops[kLoops] = {tw::bench::FloorLoop("limit"), tw::bench::FloorLoop("sdl"),
                                        tw::bench::FloorLoop("sdl-slack"),
                                        tw::bench::FloorLoop("shm")};
  std::unique_ptr<tw::x11::ShmPresent> shm;
  std::string why = "SDL does not run this window on X11";
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    shm =
        tw::x11::ShmPresent::Open(DisplayString(info.info.x11.display), info.info.x11.window, &why);
  if (shm == nullptr) {
    loops[kShm].available = false;
    std::printf("shm: not available here (%s)\n", why.c_str());
  }

  bool quit = false;
  auto run = [&](int which) {
    // 0 puts the thread's default slack back.
    prctl(PR_SET_TIMERSLACK, which == kSdl ? 0ul : 1ul, 0ul, 0ul, 0ul);
    const double t0 = Now(), c0 = ThreadCpu(), s0 = ProcessCpu(server_pid);
    long frames = 0;
    while (!quit && Now() - t0 < static_cast<double>(seconds)) {
      if (which == kSdl || which == kSdlSlack) {
        tw::sdl::PresentFrame(window, frame);
      } else if (which == kShm) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        shm->Present(blank, 640, 480, w, h);
      }
      SDL_Event e;
      while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
          quit = true;
      SDL_Delay(1);
      ++frames;
    }
    if (which == kShm) shm->Wait();
    const double t = Now() - t0;
    tw::bench::FloorLoop& l = loops[which];
    l.fps.push_back(static_cast<double>(frames) / t);
    l.cpu_us.push_back((ThreadCpu() - c0) * 1e6 / static_cast<double>(std::max(frames, 1L)));
    if (server_pid > 0)
      l.server_us.push_back((ProcessCpu(server_pid) - s0) * 1e6 /
                            static_cast<double>(std::max(frames, 1L)));
  };

  // Settle: the window is mapped and has been drawn once each way.
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
  tw::bench::RunRounds(loops, opt.rounds, quit, run);
  tw::bench::PrintMedians(loops);
  const double limit = tw::bench::Median(loops[kLimit].fps),
               sdl = tw::bench::Median(loops[kSdl].fps),
               sdl_slack = tw::bench::Median(loops[kSdlSlack].fps);
  if (limit > 0 && sdl > 0)
    std::printf("sdl/limit %.2f  sdl-slack/limit %.2f", sdl / limit, sdl_slack / limit);
  if (loops[kShm].available && limit > 0 && sdl > 0) {
    const double s = tw::bench::Median(loops[kShm].fps);
    std::printf("  shm/limit %.2f  shm/sdl %.2f  shm/sdl-slack %.2f", s / limit, s / sdl,
                s / sdl_slack);
  }
  std::printf("\n");
  shm.reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
