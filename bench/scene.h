// The surfaces a benchmarked frame is made from, set up as the program's
// start-up sets them up: the back buffer, the photograph, the sprite bank,
// and a window-sized surface standing in for the window.
#pragma once

#include "raster/surface.h"
#include "render/frame_loop.h"
#include "sprites/sprite_bank.h"
#include "window/form1.h"

namespace tw::bench {

struct FrameScene {
  Surface Q{641, 481};
  Surface W{641, 481};
  Surface window{640, 480};
  SpriteBank bank;
  LoopState s;
  FrameScene() {
    Form1::DefineBackBuffer(Q);
    Form1::DefinePhotograph(W);
    InitDif(bank);
    InitCur(bank);
    s.Fps = 1234;
  }
};

}  // namespace tw::bench
