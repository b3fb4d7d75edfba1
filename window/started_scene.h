// The back buffer, the photograph and the sprite bank as the window's
// start-up makes them (the real photograph, font and sprites), for the
// programs beside the window that compose its frames without one: the
// capture tool, the benchmarks and the tests.
#pragma once

#include "raster/surface.h"
#include "sprites/sprite_bank.h"
#include "window/form1.h"

namespace tw {

struct StartedScene {
  Surface Q{641, 481};
  Surface W{641, 481};
  SpriteBank bank;
  StartedScene() {
    Form1::DefineBackBuffer(Q);
    Form1::DefinePhotograph(W);
    InitDif(bank);
    InitCur(bank);
  }
};

}  // namespace tw
