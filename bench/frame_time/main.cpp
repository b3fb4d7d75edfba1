// tarnwick-frame-time: ComposeFrame beside a plain memcpy of the bytes it
// writes (Q's whole store), in interleaved rounds, on any desktop the
// program builds for, the Windows one under Wine included, where Google
// Benchmark is not available. Prints the medians and their ratio.
//
//   tarnwick-frame-time [--rounds N] [--frames N]   (defaults 31 and 50)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/scene.h"
#include "render/frame_loop.h"

namespace {

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr,
               "tarnwick-frame-time: %s; usage: tarnwick-frame-time [--rounds N] [--frames N]\n",
               why.c_str());
  std::exit(2);
}

long Count(const char* option, const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 100000)
    Usage(std::string(option) + " takes a whole number from 1 to 100000");
  return v;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Aligned {
  explicit Aligned(size_t bytes)
      : p(static_cast<unsigned char*>(::operator new(bytes, std::align_val_t{64}))) {
    std::memset(p.get(), 1, bytes);
  }
  struct Free {
    void operator()(unsigned char* q) const { ::operator delete(q, std::align_val_t{64}); }
  };
  std::unique_ptr<unsigned char, Free> p;
};

}  // namespace

int main(int argc, char** argv) {
  long rounds = 31, frames = 50;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--rounds" || arg == "--frames") && i + 1 < argc)
      (arg == "--rounds" ? rounds : frames) = Count(argv[i], argv[i + 1]), ++i;
    else if (arg == "--rounds" || arg == "--frames")
      Usage(arg + " needs a value");
    else
      Usage("unknown argument " + arg);
  }

  // The benchmark's frame: the pointer 50 pixels from where it was two
  // frames before (18 stamps), the phase advancing.
  tw::bench::FrameScene sc;
  sc.s.MousePos = {100, 100};
  sc.s.Trail[1] = {130, 140};
  const int16_t NoBlur = 0;
  const tw::FrameParts parts{sc.Q, sc.W, sc.bank, NoBlur};
  const size_t bytes = static_cast<size_t>(sc.Q.Pitch()) * static_cast<size_t>(sc.Q.Height()) * 4;
  Aligned from(bytes), to(bytes);

  using Clock = std::chrono::steady_clock;
  std::vector<double> compose, copy;
  for (long r = 0; r < rounds; ++r) {
    // Alternate which goes first, so that neither always follows the other.
    for (int k = 0; k < 2; ++k) {
      const bool composing = (k == 0) == (r % 2 == 0);
      const auto t0 = Clock::now();
      for (long f = 0; f < frames; ++f) {
        if (composing) {
          tw::ComposeFrame(parts, sc.s);
          ++sc.s.Phase;
        } else {
          std::memcpy(to.p.get(), from.p.get(), bytes);
        }
      }
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() /
                        static_cast<double>(frames);
      (composing ? compose : copy).push_back(us);
    }
    volatile unsigned char sink = to.p.get()[r % bytes] ^ static_cast<unsigned char>(sc.Q.Row(0)[0]);
    (void)sink;
  }
  const double c = Median(compose), m = Median(copy);
  std::printf("ComposeFrame %.1f us, memcpy of its %zu bytes %.1f us, ratio %.2f "
              "(medians of %ld rounds of %ld)\n",
              c, bytes, m, c / m, rounds, frames);
  return 0;
}
