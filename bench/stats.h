// What the timing tools share: the median of a run's rounds, and a whole
// number read from the command line.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tw::bench {

// The median of the values; 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The decimal whole number that `text` is, when it is one from lo to hi.
inline std::optional<long> WholeNumber(const char* text, long lo, long hi) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return std::nullopt;
  return v;
}

}  // namespace tw::bench
