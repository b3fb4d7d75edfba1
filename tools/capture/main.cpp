// tarnwick-capture VERB ...: the program's pictures, written to files.
#include <cstdio>
#include <cstring>

#include "tools/capture/verbs.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tarnwick-capture sprites [--format png|ppm] DIR | "
               "frame [--phase P] [--mouse X,Y] [--trail X,Y] [--noblur] [--fps N] "
               "[--format png|ppm] OUT | "
               "anim [--frames N] [--every K] [--delay CS] [--scale S] [--noblur] [--list] "
               "OUT.gif\n");
  // The same status the verbs return for bad arguments, so scripts can tell misuse from a failed
  // run.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  // Skips the program name and the verb, so index 0 in a verb is its first own argument.
  if (std::strcmp(argv[1], "sprites") == 0) return RunSpritesVerb(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "frame") == 0) return RunFrameVerb(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "anim") == 0) return RunAnimVerb(argc - 2, argv + 2);
  return Usage();
}
