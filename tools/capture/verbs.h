#pragma once

// Each verb gets the arguments after its name and returns the exit status.
// Bad arguments: one line "usage: ..." on stderr and status 2.
int RunSpritesVerb(int argc, char** argv);
int RunFrameVerb(int argc, char** argv);
int RunAnimVerb(int argc, char** argv);
