// tarnwick-floor on a web page: the web desktop's frame loop with nothing
// composed. Each pass does what the program's loop does around its
// composition: reads the pointer, presents a blank frame of the back
// buffer's size (through the same present, so written to the canvas once
// per animation frame, as the program's are), reads the clock twice, pumps
// the messages and sleeps 1 ms.
// It runs in the program's own page (measure_web.py serves that page with
// this loaded instead), and a left click ends it as it ends the program.
#include <memory>
#include <string>

#include "platform/web/web_backend.h"
#include "raster/surface.h"

namespace {

class Ending : public tw::WindowEvents {
 public:
  explicit Ending(tw::Backend& b) : b_(b) {}
  void MouseDown(int16_t button, int16_t, float, float) override {
    if (button == tw::kLeftButton) b_.UnloadWindow();
  }
  void Unload(int16_t) override { b_.EndProcess(0); }

 private:
  tw::Backend& b_;
};

}  // namespace

int main() {
  tw::WindowSpec window;
  window.width = 640;
  window.height = 480;
  std::string error;
  std::unique_ptr<tw::web::WebBackend> b = tw::web::WebBackend::Open(window, &error);
  if (!b) return 1;
  Ending ending(*b);
  b->SetHandlers(&ending);
  b->ShowWindow();
  tw::Surface blank(641, 481);
  tw::Point p;
  for (;;) {
    b->GetCursorPos(&p);
    b->Present(blank);
    b->SecondsSinceMidnight();
    b->SecondsSinceMidnight();
    b->PumpMessages();
    b->SleepEx(1, true);
  }
}
