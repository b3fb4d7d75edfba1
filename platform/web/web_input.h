// What the page's pointer events mean to the program, apart from the page so
// that the tests reach it. A mouse or a pen is the pointer as on a desktop:
// its pointer events move the cursor, and each mousedown event is a press of
// its button (one for every button, chorded or not, in every browser).
// On a touch screen the first finger down is the pointer: the cursor goes to
// it and follows it as it moves, and a drag presses nothing. A short tap
// with little movement is a press of the left button; a short tap of two
// fingers together is a press of the right button.
#pragma once

#include <cstdint>

namespace tw::web {

// pointerdown, pointermove, pointerup, pointercancel, and mousedown.
enum class PointerPhase : int32_t { kDown = 0, kMove = 1, kUp = 2, kCancel = 3, kButton = 4 };
enum class PointerKind : int32_t { kMouse = 0, kPen = 1, kTouch = 2 };

// One DOM event: its pointerId, `button` (DOM's number of the button that
// changed), its position in CSS pixels of the stage and its time in
// milliseconds.
struct PointerEvent {
  PointerPhase phase = PointerPhase::kMove;
  PointerKind kind = PointerKind::kMouse;
  int32_t id = 0;
  int32_t button = -1;
  double css_x = 0, css_y = 0;
  double ms = 0;
};

// What one event does: moves the cursor to (css_x, css_y), presses
// `button` (a DOM button number) there, both or neither.
struct PointerOutcome {
  bool moves = false;
  bool presses = false;
  int32_t button = 0;
  double css_x = 0, css_y = 0;
};

// Up to this long from the first finger down to the last one up, and with
// every finger within kTapSlopCss of where it came down, touches are a tap.
constexpr double kTapMs = 500;
constexpr double kTapSlopCss = 12;

class PointerInput {
 public:
  PointerOutcome Take(const PointerEvent& e);

 private:
  PointerOutcome TakeTouch(const PointerEvent& e);

  struct Finger {
    int32_t id = 0;
    double x0 = 0, y0 = 0;  // where it came down
    bool down = false;
  };
  static constexpr int kFingers = 10;
  Finger fingers_[kFingers];
  int32_t pointer_id_ = 0;  // the finger the cursor follows
  bool pointer_down_ = false;
  int fingers_down_ = 0;
  int fingers_in_gesture_ = 0;  // how many came down since the first
  bool tap_spoilt_ = false;     // moved, cancelled, too many fingers
  double gesture_ms_ = 0;       // when the first finger came down
};

}  // namespace tw::web
