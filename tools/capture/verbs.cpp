/*
 * Reports why a verb stopped on stderr and returns its exit status.
 */
#include "tools/capture/verbs.h"

#include <cstdio>

namespace capture {

int UsageError(const char* usage, const std::string& why) {
  std::fprintf(stderr, "%s (%s)\n", usage, why.c_str());
  return 2;
}

int Fail(const std::string& why) {
  // Passed as an argument, a % in `why` prints literally.
  std::fprintf(stderr, "tarnwick-capture: %s\n", why.c_str());
  return 1;
}

}  // namespace capture
