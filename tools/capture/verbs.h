#pragma once

#include <string>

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

}  // namespace capture
