// Form1: the program's one window, its hidden surfaces and its three event
// handlers (start-up, mouse button, unload), which are the whole life of the
// program.
#pragma once

#include <cstdint>

#include "platform/backend.h"
#include "raster/surface.h"
#include "render/frame.h"
#include "sprites/sprite_bank.h"

namespace tw {

class Form1 : public WindowEvents {
 public:
  // The window's own settings: 640 x 480 client pixels, no frame, centred,
  // light grey until the first frame, the blank pointer over it.
  static WindowSpec Settings();
  // The hidden surfaces' settings: the back buffer (black, white text in the
  // fixed-cell font) and the photograph (black, the picture from (0, 0)).
  // Tools that compose frames without a window make theirs with these too.
  static void DefineBackBuffer(Surface& Q);
  static void DefinePhotograph(Surface& W);

  // Makes the hidden surfaces (the back buffer Q, the photograph W, the sprite
  // bank's templates) and becomes the backend's event handler. The window
  // itself is the backend's, made from Settings() before this.
  explicit Form1(Backend& backend);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Start-up: loop state, 640 x 480, show, one message pump, the sprite bank,
  // then the frame loop, which never returns.
  [[noreturn]] void Load();

  // Left button (code 1) unloads the window; any other button flips NoBlur.
  void MouseDown(int16_t button, int16_t shift, float x, float y) override;
  // Puts the saved display mode back and ends the process with status 0.
  void Unload(int16_t cancel) override;

  // The sprite bank's builders, as methods of the window.
  void Spawn();
  void InitDif();
  void InitCur();

  Surface Q;
  Surface W;
  SpriteBank bank;
  int16_t NoBlur = 0;  // 0 false, -1 true: no trail
  LoopState state;

 private:
  Backend& backend_;
};

}  // namespace tw
