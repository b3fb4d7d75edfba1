#include <cstdio>

#include "tools/capture/verbs.h"

int RunSpritesVerb(int, char**) {
  std::fprintf(stderr, "tarnwick-capture: the sprites verb is not built yet\n");
  return 1;
}
