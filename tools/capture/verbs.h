#pragma once

#include <string>

#include "raster/surface.h"
#include "sprites/sprite_bank.h"

// Each verb gets the arguments after its name and returns the exit status.
// Bad arguments: one line "usage: ..." on stderr and status 2.
int RunSpritesVerb(int argc, char** argv);
int RunFrameVerb(int argc, char** argv);
int RunAnimVerb(int argc, char** argv);

namespace capture {

// What the verbs share. Bad arguments: "<usage> (<why>)" on stderr, status 2.
int UsageError(const char* usage, const std::string& why);
// Anything else that stops a verb: "tarnwick-capture: <why>", status 1.
int Fail(const std::string& why);

// The back buffer, the photograph and the sprite bank as the program's
// start-up makes them.
struct StartedScene {
  tw::Surface Q{641, 481};
  tw::Surface W{641, 481};
  tw::SpriteBank bank;
  StartedScene();
};

}  // namespace capture
