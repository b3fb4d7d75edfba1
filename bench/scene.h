// The surfaces a benchmarked frame is made from, set up as the program's
// start-up sets them up (the back buffer, the photograph, the sprite bank),
// a window-sized surface standing in for the window, and the loop's state.
#pragma once

#include "raster/surface.h"
#include "render/frame.h"
#include "window/started_scene.h"

namespace tw::bench {

struct FrameScene : StartedScene {
  Surface window{640, 480};
  LoopState s;
  FrameScene() { s.Fps = 1234; }
};

}  // namespace tw::bench
