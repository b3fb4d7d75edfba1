// What every program on SDL's video does around SDL_Init, the program and
// the floor loop alike: the hints that hold whichever driver SDL starts (no
// auto-started D-Bus daemon among them), the choice of drivers
// (video_driver.h, with the Wayland compositor asked for its input seat
// first), and the start itself, which refuses a driver that shows nothing.
#pragma once

#include <string>

#include "platform/sdl/video_driver.h"

namespace tw::sdl {

struct VideoStart {
  DriverEnvironment env;
  DriverChoice choice;  // its error is not empty when SDL is not to start
};

// Sets the hints, reads the environment and chooses the drivers. Call
// before InitVideo.
VideoStart PrepareVideoStart();

// SDL_Init(SDL_INIT_VIDEO) on the chosen drivers, each tried in turn. False, with the one-line
// cause in `error`, when SDL cannot start or started a driver that shows
// nothing that the user did not name; SDL is then left to SDL_Quit.
bool InitVideo(const VideoStart& start, std::string* error);

}  // namespace tw::sdl
