/*
 * Holds the ratio lines in a table built on first use, ready for any file's static initialisers.
 */
#include "bench/ratio.h"

namespace tw::bench {

namespace {
std::vector<Ratio>& Table() {
  static std::vector<Ratio> table;
  return table;
}
}  // namespace

bool AddRatio(const std::string& name, const std::string& bound) {
  Table().push_back({name, bound});
  return true;
}

const std::vector<Ratio>& Ratios() { return Table(); }

}  // namespace tw::bench
