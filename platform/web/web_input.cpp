/*
 * Turns each pointer event into a cursor move, a button press, both or neither. Mouse and pen
 * events are answered from the event alone; touch gestures go through TakeTouch, which carries
 * state from the first finger down to the last one up.
 */
#include "platform/web/web_input.h"

namespace tw::web {

PointerOutcome PointerInput::Take(const PointerEvent& e) {
  if (e.kind == PointerKind::kTouch && e.phase != PointerPhase::kButton) return TakeTouch(e);
  PointerOutcome o;
  o.moves = true;
  o.css_x = e.css_x;
  o.css_y = e.css_y;
  if (e.phase == PointerPhase::kButton) {
    o.presses = true;
    o.button = e.button;
  }
  return o;
}
PointerOutcome PointerInput::TakeTouch(const PointerEvent& e) {
  PointerOutcome o;
  Finger* f = nullptr;
  for (Finger& g : fingers_)
    if (g.down && g.id == e.id) f = &g;
  switch (e.phase) {
    case PointerPhase::kDown: {
      if (f != nullptr) return o;
      for (Finger& g : fingers_)
        if (!g.down) {
          f = &g;
          break;
        }
      if (f == nullptr) {
        // With every slot taken the finger goes untracked, so the gesture can no longer count as a
        // tap.
        tap_spoilt_ = true;
        return o;
      }
      *f = Finger{e.id, e.css_x, e.css_y, true};
      if (fingers_down_ == 0) {
        fingers_in_gesture_ = 0;
        tap_spoilt_ = false;
        gesture_ms_ = e.ms;
        pointer_id_ = e.id;
        pointer_down_ = true;
      }
      fingers_down_++;
      fingers_in_gesture_++;
      if (fingers_in_gesture_ > 2) tap_spoilt_ = true;
      break;
    }
    case PointerPhase::kMove:
      if (f == nullptr) return o;
      // Squared distances avoid a root: a move of (9, 8) gives 145, over 144, and spoils the tap
      // for good.
      if ((e.css_x - f->x0) * (e.css_x - f->x0) + (e.css_y - f->y0) * (e.css_y - f->y0) >
          kTapSlopCss * kTapSlopCss)
        tap_spoilt_ = true;
      break;
    case PointerPhase::kUp:
    case PointerPhase::kCancel:
      if (f == nullptr) return o;
      f->down = false;
      fingers_down_--;
      if (e.phase == PointerPhase::kCancel) tap_spoilt_ = true;
      if (fingers_down_ == 0 && !tap_spoilt_ && e.ms - gesture_ms_ <= kTapMs) {
        o.presses = true;
        o.button = fingers_in_gesture_ == 1 ? 0 : 2;
        o.css_x = e.css_x;
        o.css_y = e.css_y;
      }
      break;
  }
  if (pointer_down_ && e.id == pointer_id_ && e.phase != PointerPhase::kCancel) {
    o.moves = true;
    o.css_x = e.css_x;
    o.css_y = e.css_y;
  }
  // Cleared after the move above, so the pointer finger's lift still places the cursor; no other
  // finger takes over until all are up.
  if (f != nullptr && !f->down && e.id == pointer_id_) pointer_down_ = false;
  return o;
}

}  // namespace tw::web
