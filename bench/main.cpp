// tarnwick-bench: runs the benchmarks as Google Benchmark does (its usual
// --benchmark_* options), then prints the ratio table of ratio.h from the
// times just measured, and the frame against its memory bound and against
// pixman and SDL2, from the medians.
//
// Unless told otherwise it repeats every benchmark and interleaves the
// repetitions in random order, so that the frame and what it is compared
// with are measured in rounds over the same stretch of time rather than one
// after the other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio.h"
#include "bench/stats.h"

namespace {

// Whether a run ended in an error or was skipped: Google Benchmark 1.8 and
// later say so in `skipped`, the 1.7 of Debian 12 in `error_occurred`.
template <typename R>
bool Failed(const R& r) {
  if constexpr (requires { r.skipped; }) {
    return static_cast<int>(r.skipped) != 0;
  } else {
    return r.error_occurred;
  }
}

// The console report, remembering every repetition's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || Failed(r)) continue;
      times_[r.run_name.str()].push_back(r.real_accumulated_time * 1e9 /
                                         static_cast<double>(r.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Fastest and median time of a benchmark in ns; 0 when it did not run.
  double Best(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end()) return 0;
    return *std::min_element(it->second.begin(), it->second.end());
  }
  double Median(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end()) return 0;
    return tw::bench::Median(it->second);
  }

  void PrintRatios() const {
    bool header = false;
    for (const tw::bench::Ratio& q : tw::bench::Ratios()) {
      const double a = Best(q.name), b = Best(q.bound);
      if (a <= 0 || b <= 0) continue;
      if (!header) {
        std::printf("\n%-34s %12s  %-28s %12s  %s\n", "operation", "best ns", "memory bound", "ns",
                    "ratio");
        header = true;
      }
      std::printf("%-34s %12.1f  %-28s %12.1f  %5.2f\n", q.name.c_str(), a, q.bound.c_str(), b,
                  a / b);
    }
    const double frame = Median("frame");
    if (frame > 0) {
      std::printf("\nmedians:");
      for (const char* n : {"frame", "bound", "pixman", "sdl"})
        if (Median(n) > 0) std::printf(" %s %.1f us", n, Median(n) / 1e3);
      std::printf("\n");
      for (const char* n : {"bound", "pixman", "sdl"})
        if (Median(n) > 0) std::printf("frame/%s %.2f\n", n, frame / Median(n));
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

bool Given(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], option, std::strlen(option)) == 0) return true;
  return false;
}

// The defaults the benchmark runs with unless given otherwise; they live as
// long as the arguments that point at them.
char repetitions[] = "--benchmark_repetitions=15";
char interleave[] = "--benchmark_enable_random_interleaving=true";
char min_time[] = "--benchmark_min_time=0.05";

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  if (!Given(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
  if (!Given(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
  if (!Given(argc, argv, "--benchmark_min_time")) args.push_back(min_time);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  tw::bench::CheckStrips();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
