// The back buffer, the photograph and the sprite bank as the program's
// start-up makes them: the real photograph, font and sprites, for the tests
// that run the program's own frames.
#pragma once

#include "raster/surface.h"
#include "sprites/sprite_bank.h"
#include "window/form1.h"

namespace tw::testing {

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

}  // namespace tw::testing
