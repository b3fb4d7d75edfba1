#include "window/form1.h"

#include "display/scr_resolution.h"
#include "raster/font.h"
#include "render/frame_loop.h"
#include "resources/embedded.h"
#include "resources/photo.h"

namespace tw {

WindowSpec Form1::Settings() {
  WindowSpec s;
  s.title = "Tarnwick";
  s.width = 640;
  s.height = 480;
  s.borderless = true;
  s.centred = true;
  s.back_color = 0x00C0C0C0;
  s.pointer_ico = embedded::blank_ico;
  s.pointer_ico_size = embedded::blank_ico_size;
  return s;
}

void Form1::DefineBackBuffer(Surface& Q) {
  SetBackColor(Q, 0x00000000);
  SetForeColor(Q, 0x00FFFFFF);
  Q.font = &FixedFont();
}

void Form1::DefinePhotograph(Surface& W) {
  // The photograph fills columns 0..639 and rows 0..479; column 640 and row
  // 480 keep the black back colour.
  SetBackColor(W, 0x00000000);
  SetForeColor(W, 0x00000000);
  LoadPhoto(W);
}

Form1::Form1(Backend& backend) : Q(641, 481), W(641, 481), backend_(backend) {
  DefineBackBuffer(Q);
  DefinePhotograph(W);
  backend_.SetHandlers(this);
}

Form1::~Form1() { backend_.SetHandlers(nullptr); }

void Form1::Load() {
  state = LoopState{};
  // Remember the desktop's mode before leaving it, so the exit can return
  // to exactly that size.
  SaveResolution(backend_);
  const float width = 640.0f, height = 480.0f;
  SetResolution(backend_, width, height);
  backend_.ShowWindow();
  // Let the window appear, in its back colour, before the slow part.
  backend_.PumpMessages();
  InitDif();
  InitCur();
  const FrameParts parts{Q, W, bank, NoBlur};
  FrameLoop(backend_, parts, state);
}

void Form1::MouseDown(int16_t button, int16_t /*shift*/, float /*x*/, float /*y*/) {
  if (button == kLeftButton) {
    backend_.UnloadWindow();
    return;
  }
  NoBlur = static_cast<int16_t>(~static_cast<uint16_t>(NoBlur));
}

void Form1::Unload(int16_t /*cancel*/) {
  const float width = static_cast<float>(SavedWidth);
  const float height = static_cast<float>(SavedHeight);
  SetResolution(backend_, width, height);
  backend_.EndProcess(0);
}

void Form1::Spawn() { bank.Spawn(); }
void Form1::InitDif() { tw::InitDif(bank); }
void Form1::InitCur() { tw::InitCur(bank); }

}  // namespace tw
