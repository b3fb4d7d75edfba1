// tarnwick-floor: the fastest a frame loop can go on this display. It opens
// a 640 x 480 borderless window and, like the program's loop, presents a
// frame (through the program's own present code), pumps the events and
// sleeps 1 ms, composing nothing. Every second it prints "floor N fps".
//
//   tarnwick-floor [--seconds N]    (default 5; closing the window ends it too)
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/present.h"
#include "platform/surface.h"

namespace {

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "tarnwick-floor: %s; usage: tarnwick-floor [--seconds N]\n", why);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || seconds <= 0 || seconds > 86400)
        Usage("--seconds wants a whole number from 1 to 86400");
    } else {
      Usage((std::string("unknown argument ") + argv[i]).c_str());
    }
  }
  // As the program does: the window surface goes to the screen by the
  // platform's own image transfer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tarnwick-floor: no display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Tarnwick floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) {
    std::fprintf(stderr, "tarnwick-floor: cannot create the window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // A frame the size of the program's back buffer, with something in it.
  tw::Surface frame(641, 481);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      frame.SetPixel(x, y, static_cast<uint32_t>(x * 0x010203 + y * 0x030102) & 0xFFFFFFu);

  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 start = SDL_GetPerformanceCounter();
  long frames = 0, reported = 0;
  bool quit = false;
  while (!quit && reported < seconds) {
    tw::PresentFrame(window, frame);
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
        quit = true;
    SDL_Delay(1);
    ++frames;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now - start >= freq) {
      std::printf("floor %.0f fps\n", static_cast<double>(frames) * static_cast<double>(freq) /
                                          static_cast<double>(now - start));
      std::fflush(stdout);
      start = now;
      frames = 0;
      ++reported;
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
