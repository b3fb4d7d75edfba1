#include <cstdio>

#include "tools/capture/verbs.h"

int RunFrameVerb(int, char**) {
  std::fprintf(stderr, "tarnwick-capture: the frame verb is not built yet\n");
  return 1;
}
