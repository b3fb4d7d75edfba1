// The closing table of tarnwick-bench: each line divides one benchmark's time
// per iteration by another's, usually a raw memset or memcpy of the same bytes
// measured in the same run. Any bench_*.cpp adds its own lines:
//
//   const bool kRatios = tw::bench::AddRatio("BM_Thing", "BM_MemcpyThing");
#pragma once

#include <string>
#include <vector>

namespace tw::bench {

struct Ratio {
  std::string name;   // benchmark measured
  std::string bound;  // the benchmark it is compared with
};

// Adds a line to the table; returns true so it can initialise a constant.
bool AddRatio(const std::string& name, const std::string& bound);

// The lines in the order they were added.
const std::vector<Ratio>& Ratios();

}  // namespace tw::bench

namespace tw::bench {

// Composes the wave with pixman and with SDL2 as bench_compare.cpp does and
// ends the program with a message when either differs from DrawWave's.
void CheckStrips();

}  // namespace tw::bench
