/*
 * Gives the verbs their common error exits and prepares the surfaces and sprites that a frame is
 * composed from, using the window class's own definitions.
 */
#include "tools/capture/verbs.h"

#include <cstdio>

#include "window/form1.h"

namespace capture {

int UsageError(const char* usage, const std::string& why) {
  std::fprintf(stderr, "%s (%s)\n", usage, why.c_str());
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "tarnwick-capture: %s\n", why.c_str());
  return 1;
}

StartedScene::StartedScene() {
  tw::Form1::DefineBackBuffer(Q);
  tw::Form1::DefinePhotograph(W);
  tw::InitDif(bank);
  tw::InitCur(bank);
}

}  // namespace capture
