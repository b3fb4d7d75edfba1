// tarnwick-frame-time: ComposeFrame beside the same frame made one call after
// the other (ComposeFrameByCalls) and beside a plain memcpy of the bytes it
// writes (Q's whole store), in interleaved rounds, on any desktop the program
// builds for, the Windows one under Wine included, where Google Benchmark is
// not available. Prints the medians and their ratios to the memcpy.
//
//   tarnwick-frame-time [--rounds N] [--frames N]   (defaults 31 and 50)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/buffer.h"
#include "bench/scene.h"
#include "bench/stats.h"
#include "render/frame.h"
#include "render/frame_rows.h"

namespace {

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr,
               "tarnwick-frame-time: %s; usage: tarnwick-frame-time [--rounds N] [--frames N]\n",
               why.c_str());
  std::exit(2);
}

long Count(const char* option, const char* text) {
  const std::optional<long> v = tw::bench::WholeNumber(text, 1, 100000);
  if (!v) Usage(std::string(option) + " takes a whole number from 1 to 100000");
  return *v;
}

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
  const tw::bench::Buffer from(bytes), to(bytes);

  using Clock = std::chrono::steady_clock;
  // What each round times, per frame: the frame written row by row, the same
  // frame made one call after the other, and the memcpy.
  enum { kRows, kCalls, kCopy, kKinds };
  std::vector<double> times[kKinds];
  for (long r = 0; r < rounds; ++r) {
    // The order turns each round, so that none always follows another.
    for (int k = 0; k < kKinds; ++k) {
      const int kind = static_cast<int>((k + r) % kKinds);
      const auto t0 = Clock::now();
      for (long f = 0; f < frames; ++f) {
        if (kind == kCopy) {
          std::memcpy(to.px(), from.px(), bytes);
          continue;
        }
        if (kind == kRows)
          tw::ComposeFrame(parts, sc.s);
        else
          tw::ComposeFrameByCalls(parts, sc.s);
        ++sc.s.Phase;
      }
      times[kind].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() /
                            static_cast<double>(frames));
    }
    volatile unsigned char sink = reinterpret_cast<const unsigned char*>(to.px())[r % bytes] ^
                                  static_cast<unsigned char>(sc.Q.Row(0)[0]);
    (void)sink;
  }
  const double rows = tw::bench::Median(times[kRows]), calls = tw::bench::Median(times[kCalls]),
               m = tw::bench::Median(times[kCopy]);
  std::printf(
      "ComposeFrame %.1f us, by calls %.1f us, memcpy of its %zu bytes %.1f us; "
      "ratios to the memcpy %.2f and %.2f (medians of %ld rounds of %ld)\n",
      rows, calls, bytes, m, rows / m, calls / m, rounds, frames);
  return 0;
}
