// Whether the user asked for the program's notes on stderr (the start-up's
// choices, and at the end the frame loop's cost): TARNWICK_VERBOSE set to
// anything but nothing or 0.
#pragma once

#include <cstdlib>
#include <cstring>

namespace tw {

inline bool VerboseWanted() {
  const char* v = std::getenv("TARNWICK_VERBOSE");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace tw
