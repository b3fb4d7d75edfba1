// tarnwick-bench: runs the benchmarks as Google Benchmark does (its usual
// --benchmark_* options), then prints the ratio table of ratio.h from the
// times just measured.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio.h"

namespace {

// The console report, remembering the fastest time per iteration of every
// benchmark (over repetitions, when there are several).
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred) continue;
      const double ns = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
      auto [it, added] = best_.emplace(r.run_name.str(), ns);
      if (!added && ns < it->second) it->second = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    bool header = false;
    for (const tw::bench::Ratio& q : tw::bench::Ratios()) {
      auto a = best_.find(q.name), b = best_.find(q.bound);
      if (a == best_.end() || b == best_.end() || b->second <= 0) continue;
      if (!header) {
        std::printf("\n%-34s %12s  %-28s %12s  %s\n", "operation", "ns", "memory bound", "ns",
                    "ratio");
        header = true;
      }
      std::printf("%-34s %12.1f  %-28s %12.1f  %5.2f\n", q.name.c_str(), a->second,
                  q.bound.c_str(), b->second, a->second / b->second);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
