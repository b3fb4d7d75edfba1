#include "platform/x11/monitors.h"

#include "platform/backend.h"

namespace tw::x11 {
namespace {

ScreenSize SizeOf(const CrtcState& c) {
  return {static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)};
}

}  // namespace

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
    m->width = c->width;
    m->height = c->height;
  }
  return m;
}

std::vector<ModeInfo> Monitors::Modes() { return randr_->CrtcModes(crtc_); }

int32_t Monitors::Switch(uint32_t width, uint32_t height, Guardian* guardian) {
  const std::optional<ScreenLayout> now = randr_->Read();
  const CrtcState* c = now ? now->Find(crtc_) : nullptr;
  if (c == nullptr || !c->On()) return DISP_CHANGE_FAILED;
  const std::optional<ModeInfo> current = randr_->Mode(c->mode);
  const std::optional<ModeInfo> mode =
      ChooseMode(randr_->CrtcModes(crtc_), width, height, c->rotation, current ? current->rate : 0);
  if (!mode) return DISP_CHANGE_BADMODE;
  if (mode->id == c->mode || (c->width == width && c->height == height))
    return DISP_CHANGE_SUCCESSFUL;
  int32_t min_w = 0, min_h = 0;
  randr_->MinimumSize(&min_w, &min_h);
  // ChooseMode took a mode that, in the monitor's rotation, shows width x
  // height.
  const ScreenLayout target = WithCrtcMode(*now, crtc_, mode->id, width, height, min_w, min_h);
  const ScreenSize desktop = SizeOf(*c);
  const ScreenSize set{static_cast<int32_t>(width), static_cast<int32_t>(height)};
  // Told first: should the process die during the switch, the guardian
  // finds the monitor at the program's mode or still at the desktop's.
  guardian->SwitchedLayout(EncodeLayout(*now), crtc_, desktop.width, desktop.height, set.width,
                           set.height);
  if (!randr_->Apply(target)) {
    randr_->Apply(*now);
    guardian->Restored();
    return DISP_CHANGE_FAILED;
  }
  recorded_ = *now;
  switched_crtc_ = crtc_;
  desktop_ = desktop;
  set_ = set;
  return DISP_CHANGE_SUCCESSFUL;
}

void Monitors::Restore(Guardian* guardian) {
  if (!recorded_) return;
  if (DecideGuard(randr_->ShownSize(switched_crtc_), desktop_, set_) == GuardStep::kRestore)
    randr_->Apply(*recorded_);
  recorded_.reset();
  guardian->Restored();
}

}  // namespace tw::x11
