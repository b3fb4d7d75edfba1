#include "platform/x11/monitors.h"

#include "platform/backend.h"

namespace tw::x11 {

std::unique_ptr<Monitors> Monitors::Open(const std::string& name, std::string* why) {
  std::unique_ptr<Monitors> m(new Monitors);
  m->d_ = XOpenDisplay(name.c_str());
  if (m->d_ == nullptr) {
    *why = "cannot open the X display " + name;
    return nullptr;
  }
  m->randr_ = std::make_unique<Randr>(m->d_);
  if (!m->randr_->CanSetModes(why)) return nullptr;
  const std::optional<ScreenLayout> layout = m->randr_->Read();
  if (!layout) {
    *why = "the X server's monitor layout cannot be read";
    return nullptr;
  }
  Window root_back = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(m->d_, DefaultRootWindow(m->d_), &root_back, &child, &x, &y, &wx, &wy, &mask))
    x = y = -1;
  m->crtc_ = MonitorAt(*layout, x, y);
  if (m->crtc_ == 0) {
    *why = "no monitor is lit";
    return nullptr;
  }
  return m;
}

Monitors::~Monitors() {
  randr_.reset();
  if (d_ != nullptr) XCloseDisplay(d_);
}

std::string Monitors::Name() { return randr_->CrtcName(crtc_); }

std::optional<Rect> Monitors::Area(int32_t near_x, int32_t near_y) {
  const std::optional<ScreenLayout> now = randr_->Read();
  if (!now) return std::nullopt;
  const CrtcState* c = now->Find(crtc_);
  if (c == nullptr || !c->On()) {
    crtc_ = MonitorAt(*now, near_x, near_y);
    c = now->Find(crtc_);
  }
  if (c == nullptr || !c->On()) return std::nullopt;
  return RectOf(*c);
}

std::optional<ModeInfo> Monitors::CurrentMode() {
  const std::optional<ScreenLayout> now = randr_->Read();
  const CrtcState* c = now ? now->Find(crtc_) : nullptr;
  if (c == nullptr || !c->On()) return std::nullopt;
  std::optional<ModeInfo> m = randr_->Mode(c->mode);
  if (m) {
    const Extent shown = ShownBy(*c, m->width, m->height);
    m->width = shown.width;
    m->height = shown.height;
  }
  return m;
}

std::vector<ModeInfo> Monitors::Modes() { return randr_->CrtcModes(crtc_); }

int32_t Monitors::Switch(uint32_t width, uint32_t height, Guardian* guardian) {
  // The layout is read, and the switch made from it, in one grab: a change
  // that another client makes meanwhile is either in what is read or made
  // after the switch, never undone by it.
  randr_->Grab();
  const int32_t status = SwitchGrabbed(width, height, guardian);
  randr_->Ungrab();
  return status;
}

int32_t Monitors::SwitchGrabbed(uint32_t width, uint32_t height, Guardian* guardian) {
  const std::optional<ScreenLayout> now = randr_->Read();
  const CrtcState* c = now ? now->Find(crtc_) : nullptr;
  const std::optional<ScreenSize> shown = now ? randr_->ShownSizeIn(*now, crtc_) : std::nullopt;
  if (c == nullptr || !shown) return DISP_CHANGE_FAILED;
  const std::optional<ModeInfo> current = randr_->Mode(c->mode);
  const std::optional<ModeInfo> mode =
      ChooseMode(randr_->CrtcModes(crtc_), width, height, c->rotation, current ? current->rate : 0);
  if (!mode) return DISP_CHANGE_BADMODE;
  const ScreenSize set{static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if (mode->id == c->mode || *shown == set) return DISP_CHANGE_SUCCESSFUL;
  int32_t min_w = 0, min_h = 0;
  randr_->MinimumSize(&min_w, &min_h);
  // ChooseMode took a mode that, in the monitor's rotation, shows width x
  // height.
  const ScreenLayout target = WithCrtcMode(*now, crtc_, mode->id, width, height, min_w, min_h);
  // What the switch changes, and so all that the way back puts back: this
  // CRTC and the screen's size.
  const SwitchRecord record = RecordSwitch(*now, target, crtc_);
  // Told first: should the process die during the switch, the guardian
  // finds the monitor at the program's mode or still at the desktop's.
  guardian->SwitchedLayout(EncodeRecord(record), crtc_, shown->width, shown->height, set.width,
                           set.height);
  if (!randr_->Apply(target)) {
    if (const std::optional<ScreenLayout> after = randr_->Read())
      randr_->Apply(PutBackLayout(*after, record));
    guardian->Restored();
    return DISP_CHANGE_FAILED;
  }
  recorded_ = record;
  switched_crtc_ = crtc_;
  desktop_ = *shown;
  set_ = set;
  return DISP_CHANGE_SUCCESSFUL;
}

std::string Monitors::Restore(Guardian* guardian) {
  if (!recorded_) return "";
  // The guardian's rule and its words, for the program's own way back.
  const std::string line =
      randr_->PutBack(ProgramEnd::OwnWayBack(), *recorded_, switched_crtc_, desktop_, set_);
  recorded_.reset();
  guardian->Restored();
  return line;
}

}  // namespace tw::x11
