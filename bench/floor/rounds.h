// What the SDL2 and Win32 floor programs share: their options, and the
// interleaved rounds of their loops with each round's line and the medians.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace tw::bench {

// One way of running the frame loop, and what each round measured of it.
struct FloorLoop {
  explicit FloorLoop(const char* n) : name(n) {}
  const char* name;
  bool available = true;
  std::vector<double> fps, cpu_us, server_us;  // one per round; server_us when measured
};

struct FloorOptions {
  long rounds = 5, seconds = 1, server_pid = 0;
};

// The one-line usage error, and exit status 2. `server_pid`: the program
// takes --server-pid.
[[noreturn]] inline void FloorUsage(const std::string& why, bool server_pid) {
  std::fprintf(stderr, "tarnwick-floor: %s; usage: tarnwick-floor [--rounds N] [--seconds S]%s\n",
               why.c_str(), server_pid ? " [--server-pid PID]" : "");
  std::exit(2);
}

// --rounds N (1 to 1000), --seconds S (1 to 60) and, where taken,
// --server-pid PID, in any order.
inline FloorOptions ReadFloorOptions(int argc, char** argv, bool server_pid) {
  FloorOptions o;
  auto whole = [&](const std::string& opt, const char* text, long lo, long hi) {
    const std::optional<long> v = WholeNumber(text, lo, hi);
    if (!v)
      FloorUsage(
          opt + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
          server_pid);
    return *v;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool known = a == "--rounds" || a == "--seconds" || (server_pid && a == "--server-pid");
    if (!known) FloorUsage("unknown argument " + a, server_pid);
    if (i + 1 == argc) FloorUsage(a + " wants a value", server_pid);
    const char* value = argv[++i];
    if (a == "--rounds")
      o.rounds = whole(a, value, 1, 1000);
    else if (a == "--seconds")
      o.seconds = whole(a, value, 1, 60);
    else
      o.server_pid = whole(a, value, 1, 1L << 30);
  }
  return o;
}

// `rounds` rounds, each running every available loop once, in an order that
// turns from round to round, and printing what each measured; stops early
// once `quit` is set. run(i) runs loop i and adds its measures.
template <class Run>
void RunRounds(std::span<FloorLoop> loops, long rounds, const bool& quit, Run run) {
  const long n = static_cast<long>(loops.size());
  for (long r = 0; r < rounds && !quit; ++r) {
    std::printf("round %ld:", r + 1);
    for (long k = 0; k < n; ++k) {
      const size_t which = static_cast<size_t>((r + k) % n);
      if (!loops[which].available) continue;
      run(static_cast<int>(which));
      if (quit) break;
    }
    for (const FloorLoop& l : loops) {
      if (!l.available || l.fps.size() <= static_cast<size_t>(r)) continue;
      std::printf("  %s %.0f fps %.0f us", l.name, l.fps.back(), l.cpu_us.back());
      if (!l.server_us.empty()) std::printf(" (server %.0f us)", l.server_us.back());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

// The line of medians over the rounds, ended by a newline.
inline void PrintMedians(std::span<const FloorLoop> loops) {
  std::printf("median of %zu rounds:", loops[0].fps.size());
  for (const FloorLoop& l : loops) {
    if (!l.available) continue;
    std::printf("  %s %.0f fps, %.0f us CPU a frame", l.name, Median(l.fps), Median(l.cpu_us));
    if (!l.server_us.empty()) std::printf(" + %.0f us server", Median(l.server_us));
    std::printf(";");
  }
  std::printf("\n");
}

}  // namespace tw::bench
