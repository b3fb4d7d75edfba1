/*
 * Reads a display's monitor layout through RandR and brings the server to a wanted one. Nothing of
 * the layout is kept between calls: what stays is the RandR version, a note that something
 * changed, and the depth of the server grab. Apply and PutBack both take the grab, read the layout
 * afresh and have Steps carry out PlanLayout's steps under an error trap. CanSetModes has to be
 * asked first, since the layout calls use RandR 1.2 requests without checking that the server has
 * them.
 */
#include "platform/x11/randr.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace tw::x11 {
namespace {

// X errors of the calls made here: counted, not fatal. Xlib's handler is the
// process's, so it is put back as soon as the calls are through.
int g_errors = 0;
extern "C" int CountError(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d) {
    // X errors arrive late. This round trip brings in those of earlier requests while the old
    // handler is still set, so that they are not counted here.
    XSync(d_, False);
    g_errors = 0;
    old_ = XSetErrorHandler(CountError);
  }
  ~ErrorTrap() {
    // Errors still on their way must be counted before the old handler is back, since Xlib's
    // default one ends the process.
    XSync(d_, False);
    XSetErrorHandler(old_);
  }
  // Whether a call since the trap was set failed (after a round trip).
  bool Failed() {
    XSync(d_, False);
    return g_errors != 0;
  }

 private:
  Display* d_;
  int (*old_)(Display*, XErrorEvent*) = nullptr;
};

// Refreshes a second: the pixel clock over the pixels of one pass, blanking included. A clock of
// 148500000 with totals of 2200 x 1125 gives 60. An interlaced pass draws half the lines, so
// 74250000 with the same totals also gives 60 (562.5 lines). A mode with a zero total gives 0
// instead of a division by zero.
double RateOf(const XRRModeInfo& m) {
  double v = m.vTotal;
  if (m.modeFlags & RR_DoubleScan) v *= 2;
  if (m.modeFlags & RR_Interlace) v /= 2;
  return m.hTotal != 0 && v != 0 ? static_cast<double>(m.dotClock) / (m.hTotal * v) : 0;
}

ModeInfo InfoOf(const XRRModeInfo& m) {
  return {static_cast<uint32_t>(m.id), m.width, m.height, RateOf(m)};
}

// Owns one answer of the server for the length of a scope, so that early returns free it too. The
// Current request takes what the server already knows and does not make it probe the outputs. `r`
// may be null, which callers check.
struct Resources {
  explicit Resources(Display* d) : r(XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d))) {}
  ~Resources() {
    if (r != nullptr) XRRFreeScreenResources(r);
  }
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  XRRScreenResources* r;
};

}  // namespace

Randr::Randr(Display* d) : d_(d) {
  has_randr_ = XRRQueryExtension(d_, &event_base_, &error_base_) != 0 &&
               XRRQueryVersion(d_, &major_, &minor_) != 0;
  // CRTC and output notices came with RandR 1.2, so an older server is not asked for them.
  if (has_randr_ && (major_ > 1 || minor_ >= 2))
    XRRSelectInput(d_, DefaultRootWindow(d_),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool Randr::CanSetModes(std::string* why) const {
  if (!has_randr_) {
    *why = "the X server has no RandR";
    return false;
  }
  if (major_ == 1 && minor_ < 2) {
    *why = "the X server has RandR " + std::to_string(major_) + "." + std::to_string(minor_) +
           ", not 1.2";
    return false;
  }
  // Xwayland names its outputs XWAYLAND0, ...; newer ones also have an
  // extension of that name.
  int op = 0, ev = 0, err = 0;
  bool xwayland = XQueryExtension(d_, "XWAYLAND", &op, &ev, &err) != 0;
  Resources res(d_);
  for (int i = 0; res.r != nullptr && i < res.r->noutput && !xwayland; ++i)
    if (XRROutputInfo* oi = XRRGetOutputInfo(d_, res.r, res.r->outputs[i])) {
      xwayland = std::string(oi->name, static_cast<size_t>(oi->nameLen)).starts_with("XWAYLAND");
      XRRFreeOutputInfo(oi);
    }
  if (xwayland) {
    *why = "Xwayland only scales a window to a mode";
    return false;
  }
  return true;
}

void Randr::Drain() {
  while (XPending(d_) > 0) {
    XEvent e;
    XNextEvent(d_, &e);
    // Xlib changes its record of the screen's size only when it is handed the event. Without this
    // call Read would go on giving the size from before the change.
    XRRUpdateConfiguration(&e);
    if (e.type == event_base_ + RRScreenChangeNotify || e.type == event_base_ + RRNotify)
      changed_ = true;
  }
}

// Read drains the queue too, so a change may have been noted there already. The flag holds it
// until this call takes it.
bool Randr::TakeChanges() {
  Drain();
  const bool c = changed_;
  changed_ = false;
  return c;
}

std::optional<ScreenLayout> Randr::Read() {
  // Every notice of a change made before now is in; the screen's size in
  // Xlib's record follows them.
  XSync(d_, False);
  Drain();
  Resources res(d_);
  if (res.r == nullptr) return std::nullopt;
  ScreenLayout l;
  const int screen = DefaultScreen(d_);
  l.width = DisplayWidth(d_, screen);
  l.height = DisplayHeight(d_, screen);
  l.width_mm = DisplayWidthMM(d_, screen);
  l.height_mm = DisplayHeightMM(d_, screen);
  l.primary = static_cast<uint32_t>(XRRGetOutputPrimary(d_, DefaultRootWindow(d_)));
  for (int i = 0; i < res.r->ncrtc; ++i) {
    XRRCrtcInfo* ci = XRRGetCrtcInfo(d_, res.r, res.r->crtcs[i]);
    // One CRTC that cannot be read fails the whole read: a layout lacking it would pass for a
    // complete one.
    if (ci == nullptr) return std::nullopt;
    CrtcState c;
    c.id = static_cast<uint32_t>(res.r->crtcs[i]);
    c.mode = static_cast<uint32_t>(ci->mode);
    c.x = ci->x;
    c.y = ci->y;
    c.width = ci->width;
    c.height = ci->height;
    c.rotation = ci->rotation;
    for (int o = 0; o < ci->noutput; ++o)
      c.outputs.push_back(static_cast<uint32_t>(ci->outputs[o]));
    XRRFreeCrtcInfo(ci);
    // Panning requests came with RandR 1.3. For a CRTC that is off, or on an older server, the
    // panning keeps its default.
    if (c.On() && (major_ > 1 || minor_ >= 3))
      if (XRRPanning* p = XRRGetPanning(d_, res.r, res.r->crtcs[i])) {
        c.panning = {p->left,        p->top,        p->width,        p->height,
                     p->track_left,  p->track_top,  p->track_width,  p->track_height,
                     p->border_left, p->border_top, p->border_right, p->border_bottom};
        XRRFreePanning(p);
      }
    l.crtcs.push_back(std::move(c));
  }
  return l;
}

std::vector<ModeInfo> Randr::CrtcModes(uint32_t crtc) {
  Resources res(d_);
  std::vector<ModeInfo> modes;
  if (res.r == nullptr) return modes;
  XRRCrtcInfo* ci = XRRGetCrtcInfo(d_, res.r, crtc);
  if (ci == nullptr) return modes;
  std::vector<RRMode> common;
  for (int o = 0; o < ci->noutput; ++o) {
    XRROutputInfo* oi = XRRGetOutputInfo(d_, res.r, ci->outputs[o]);
    if (oi == nullptr) continue;
    std::vector<RRMode> listed(oi->modes, oi->modes + oi->nmode);
    XRRFreeOutputInfo(oi);
    if (o == 0) {
      common = listed;
    } else {
      // Keeps what this output lists too: modes 1, 2, 3 on the first output and 2, 3, 4 on the
      // second leave 2, 3, in the first one's order.
      std::erase_if(common, [&](RRMode m) {
        return std::find(listed.begin(), listed.end(), m) == listed.end();
      });
    }
  }
  XRRFreeCrtcInfo(ci);
  for (RRMode id : common)
    for (int i = 0; i < res.r->nmode; ++i)
      if (res.r->modes[i].id == id) modes.push_back(InfoOf(res.r->modes[i]));
  return modes;
}

std::optional<ModeInfo> Randr::Mode(uint32_t mode) {
  Resources res(d_);
  if (res.r == nullptr) return std::nullopt;
  for (int i = 0; i < res.r->nmode; ++i)
    if (res.r->modes[i].id == mode) return InfoOf(res.r->modes[i]);
  return std::nullopt;
}

void Randr::MinimumSize(int32_t* width, int32_t* height) {
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  if (XRRGetScreenSizeRange(d_, DefaultRootWindow(d_), &min_w, &min_h, &max_w, &max_h) == 0)
    min_w = min_h = 0;
  *width = min_w;
  *height = min_h;
}

std::optional<ScreenSize> Randr::ShownSize(uint32_t crtc) {
  const std::optional<ScreenLayout> now = Read();
  if (!now) return std::nullopt;
  return ShownSizeIn(*now, crtc);
}

// The layout gives only a mode's id. Its size is looked up in the server's present list, then
// turned: a 1920 x 1080 mode on its side shows 1080 x 1920.
std::optional<ScreenSize> Randr::ShownSizeIn(const ScreenLayout& layout, uint32_t crtc) {
  const CrtcState* c = layout.Find(crtc);
  if (c == nullptr || !c->On()) return std::nullopt;
  const std::optional<ModeInfo> mode = Mode(c->mode);
  if (!mode) return std::nullopt;
  const Extent shown = ShownBy(*c, mode->width, mode->height);
  return ScreenSize{static_cast<int32_t>(shown.width), static_cast<int32_t>(shown.height)};
}

std::string Randr::CrtcName(uint32_t crtc) {
  Resources res(d_);
  if (res.r == nullptr) return "";
  XRRCrtcInfo* ci = XRRGetCrtcInfo(d_, res.r, crtc);
  if (ci == nullptr) return "";
  std::string name;
  if (ci->noutput > 0)
    if (XRROutputInfo* oi = XRRGetOutputInfo(d_, res.r, ci->outputs[0])) {
      name.assign(oi->name, static_cast<size_t>(oi->nameLen));
      XRRFreeOutputInfo(oi);
    }
  XRRFreeCrtcInfo(ci);
  return name;
}

void Randr::Grab() {
  // Only the outermost call reaches the server. When a caller that holds the grab calls Apply, the
  // depth goes from 1 to 2 and back to 1, and the server stays grabbed between the caller's read
  // and the change.
  if (grabs_++ == 0) XGrabServer(d_);
}

void Randr::Ungrab() {
  if (grabs_ == 0 || --grabs_ != 0) return;
  XUngrabServer(d_);
  // The release would otherwise wait in Xlib's buffer, with every other client held up until this
  // connection next sends something.
  XSync(d_, False);
}

bool Randr::Apply(const ScreenLayout& target) {
  Grab();
  const std::optional<ScreenLayout> now = Read();
  const bool ok = now && Steps(*now, target);
  Ungrab();
  return ok;
}

// A refused step does not stop the ones after it, so false can mean a layout changed in part. The
// caller has to hold the grab and `now` has to be read within it.
bool Randr::Steps(const ScreenLayout& now, const ScreenLayout& target) {
  ErrorTrap trap(d_);
  Resources res(d_);
  if (res.r == nullptr) return false;
  bool ok = true;
  const Window root = DefaultRootWindow(d_);
  for (const LayoutStep& step : PlanLayout(now, target)) {
    const CrtcState& c = step.crtc;
    switch (step.kind) {
      case LayoutStep::Kind::kCrtc: {
        std::vector<RROutput> outputs(c.outputs.begin(), c.outputs.end());
        const bool on = c.On();
        // A CRTC to be turned off is sent with no outputs, as the server refuses outputs without a
        // mode.
        ok &= XRRSetCrtcConfig(d_, res.r, c.id, CurrentTime, on ? c.x : 0, on ? c.y : 0, c.mode,
                               static_cast<Rotation>(on ? c.rotation : RR_Rotate_0),
                               on ? outputs.data() : nullptr,
                               on ? static_cast<int>(outputs.size()) : 0) == RRSetConfigSuccess;
        break;
      }
      case LayoutStep::Kind::kScreen:
        // This call and the one for the primary output return nothing, so a refusal shows only in
        // the trap.
        XRRSetScreenSize(d_, root, target.width, target.height, target.width_mm, target.height_mm);
        break;
      case LayoutStep::Kind::kPrimary: XRRSetOutputPrimary(d_, root, target.primary); break;
      case LayoutStep::Kind::kPanning: {
        const Panning& p = c.panning;
        XRRPanning set{CurrentTime,  p.left,         p.top,          p.width,        p.height,
                       p.track_left, p.track_top,    p.track_width,  p.track_height, p.border_left,
                       p.border_top, p.border_right, p.border_bottom};
        ok &= XRRSetPanning(d_, res.r, c.id, &set) == RRSetConfigSuccess;
        break;
      }
    }
  }
  return !trap.Failed() && ok;
}

std::string Randr::PutBack(const ProgramEnd& how, const SwitchRecord& record, uint32_t crtc,
                           ScreenSize desktop, ScreenSize set) {
  Grab();
  std::string line;
  // GuardDisplay gets the restore as a function and decides whether it runs. The size it judges by
  // and the layout that Steps starts from come from the same read.
  if (const std::optional<ScreenLayout> now = Read())
    line = GuardDisplay(how, ShownSizeIn(*now, crtc), desktop, set,
                        [&] { return Steps(*now, PutBackLayout(*now, record)); });
  Ungrab();
  return line;
}

}  // namespace tw::x11
