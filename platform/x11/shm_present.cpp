#include "platform/x11/shm_present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "platform/present_geometry.h"

namespace tw::x11 {

struct ShmPresent::Connection {
  Display* dpy = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  int completion = 0;   // event type of a ShmCompletion
  bool failed = false;  // the server refused one of our requests
  Connection* next = nullptr;
};

struct ShmPresent::Image {
  XShmSegmentInfo info{};
  XImage* img = nullptr;
  bool attached = false;
  bool busy = false;      // put, completion not yet come
  bool bordered = false;  // the black around the frame is written, placed as `placed`
  PresentGeometry placed;
};

namespace {

// Connections of the presents that are open. X reports a refused request
// through one handler for the whole process: ours notes it against the
// present whose connection it came on and passes any other on to the handler
// that was there before (by default Xlib's, which ends the program).
ShmPresent::Connection* g_open = nullptr;
XErrorHandler g_previous = nullptr;
bool g_handler_set = false;

int OnXError(Display* d, XErrorEvent* e) {
  for (auto* c = g_open; c != nullptr; c = c->next)
    if (c->dpy == d) {
      c->failed = true;
      return 0;
    }
  return g_previous != nullptr ? g_previous(d, e) : 0;
}

// Whether a display name reaches a server on this machine by a local socket:
// ":0", ":1.0", "unix:0", or a socket path. "localhost:10" is a forwarded
// connection (ssh -X), whose server may be anywhere.
bool IsLocalName(const char* name) {
  if (name == nullptr) return false;
  if (name[0] == ':' || name[0] == '/') return true;
  return std::strncmp(name, "unix:", 5) == 0;
}

// The pixel order of a visual with 8 bits of each colour in a 32-bit pixel,
// if it is one we write. SDL may make its window direct-colour (for gamma
// ramps); its pixels are laid out as true colour's.
bool OrderOf(const Visual* v, int depth, PixelOrder* order) {
  if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor) ||
      (depth != 24 && depth != 32))
    return false;
  if (v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF) {
    *order = PixelOrder::kXRGB;
    return true;
  }
  if (v->red_mask == 0xFF && v->green_mask == 0xFF00 && v->blue_mask == 0xFF0000) {
    *order = PixelOrder::kXBGR;
    return true;
  }
  return false;
}

}  // namespace

ShmPresent::ShmPresent() = default;

std::unique_ptr<ShmPresent> ShmPresent::Open(const char* display_name, unsigned long window,
                                             std::string* why) {
  const std::string name = display_name != nullptr ? display_name : "";
  if (!IsLocalName(display_name)) {
    *why = "display " + name + " is not reached through a local socket";
    return nullptr;
  }
  if (std::endian::native != std::endian::little) {
    *why = "this machine stores pixels big-endian";
    return nullptr;
  }
  std::unique_ptr<ShmPresent> p(new ShmPresent);
  p->c_ = std::make_unique<Connection>();
  Connection& c = *p->c_;
  c.dpy = XOpenDisplay(display_name);
  if (c.dpy == nullptr) {
    *why = "cannot open display " + name;
    return nullptr;
  }
  c.window = window;
  c.next = g_open;
  g_open = p->c_.get();  // on the heap: the present takes it off the list when it goes
  if (!g_handler_set) {
    g_previous = XSetErrorHandler(OnXError);
    g_handler_set = true;
  }
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryExtension(c.dpy) || !XShmQueryVersion(c.dpy, &major, &minor, &pixmaps)) {
    *why = "display " + name + " has no MIT-SHM";
    return nullptr;
  }
  XWindowAttributes attr{};
  if (!XGetWindowAttributes(c.dpy, window, &attr) || c.failed) {
    *why = "cannot read the window's attributes";
    return nullptr;
  }
  c.visual = attr.visual;
  c.depth = attr.depth;
  if (!OrderOf(attr.visual, attr.depth, &p->order_) || ImageByteOrder(c.dpy) != LSBFirst) {
    *why = "the window's visual is not 8 bits a colour in a byte order we write";
    return nullptr;
  }
  XGCValues gv{};
  gv.graphics_exposures = False;
  c.gc = XCreateGC(c.dpy, window, GCGraphicsExposures, &gv);
  c.completion = XShmGetEventBase(c.dpy) + ShmCompletion;

  // Attaching may succeed and still not share the memory (a server on
  // another machine that happens to know the segment's number): have the
  // server write one pixel into a shared image and look for it.
  {
    if (!p->MakeImages(1, 1)) {
      *why = "the server cannot attach this process's shared memory";
      return nullptr;
    }
    Image& im = *p->images_[0];
    const unsigned long want =
        0x00A5C3E1ul & (c.visual->red_mask | c.visual->green_mask | c.visual->blue_mask);
    Pixmap pm = XCreatePixmap(c.dpy, window, 1, 1, static_cast<unsigned>(c.depth));
    GC pgc = XCreateGC(c.dpy, pm, 0, nullptr);
    XSetForeground(c.dpy, pgc, want);
    XFillRectangle(c.dpy, pm, pgc, 0, 0, 1, 1);
    std::memset(im.img->data, 0, 4);
    XShmGetImage(c.dpy, pm, im.img, 0, 0, AllPlanes);
    XFreeGC(c.dpy, pgc);
    XFreePixmap(c.dpy, pm);
    XSync(c.dpy, False);
    uint32_t got = 0;
    std::memcpy(&got, im.img->data, 4);
    p->FreeImages();
    if (c.failed || (got & 0x00FFFFFFu) != want) {
      *why = "the server does not share memory with this process";
      return nullptr;
    }
  }
  XSync(c.dpy, False);
  if (c.failed) {
    *why = "the server refused the shared-memory present";
    return nullptr;
  }
  return p;
}

bool ShmPresent::MakeImages(int32_t w, int32_t h) {
  Connection& c = *c_;
  for (auto& slot : images_) {
    slot = std::make_unique<Image>();
    Image& im = *slot;
    im.img = XShmCreateImage(c.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, nullptr,
                             &im.info, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (im.img == nullptr) break;
    if (im.img->bits_per_pixel != 32 || im.img->byte_order != LSBFirst) break;
    const size_t bytes = static_cast<size_t>(im.img->bytes_per_line) * static_cast<size_t>(h);
    im.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (im.info.shmid < 0) break;
    void* at = shmat(im.info.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(im.info.shmid, IPC_RMID, nullptr);
      break;
    }
    im.info.shmaddr = im.img->data = static_cast<char*>(at);
    im.info.readOnly = False;
    im.attached = XShmAttach(c.dpy, &im.info) != 0;
    XSync(c.dpy, False);
    // Once both sides hold it, the segment goes away with the last of them,
    // however this process ends.
    shmctl(im.info.shmid, IPC_RMID, nullptr);
    if (!im.attached || c.failed) break;
  }
  w_ = w;
  h_ = h;
  next_ = 0;
  for (const auto& slot : images_)
    if (slot == nullptr || !slot->attached || c.failed) {
      FreeImages();
      return false;
    }
  return true;
}

void ShmPresent::FreeImages() {
  for (auto& slot : images_) {
    if (slot == nullptr) continue;
    Image& im = *slot;
    if (im.attached) XShmDetach(c_->dpy, &im.info);
    if (im.img != nullptr) {
      im.img->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(im.img);
    }
    if (im.info.shmaddr != nullptr) shmdt(im.info.shmaddr);
    slot.reset();
  }
  w_ = h_ = 0;
}

void ShmPresent::Collect(int wait_for) {
  Display* d = c_->dpy;
  int silent = 0;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != c_->completion) continue;
      const auto& done = reinterpret_cast<const XShmCompletionEvent&>(e);
      for (const auto& slot : images_)
        if (slot != nullptr && slot->info.shmseg == done.shmseg) slot->busy = false;
    }
    if (wait_for < 0 || images_[wait_for] == nullptr || !images_[wait_for]->busy || c_->failed)
      return;
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&pfd, 1, 250) == 0 && ++silent >= 4) {
      // A server that has not answered for a second is not reading the
      // image either: write it anyway rather than stop the program.
      images_[wait_for]->busy = false;
      return;
    }
  }
}

bool ShmPresent::Present(const Surface& frame, int32_t frame_w, int32_t frame_h, int32_t window_w,
                         int32_t window_h) {
  if (!Start(frame_w, frame_h, window_w, window_h)) return false;
  WriteRows(frame, 0, frame.Height());
  return Finish();
}

bool ShmPresent::Start(int32_t frame_w, int32_t frame_h, int32_t window_w, int32_t window_h) {
  writing_ = nullptr;
  if (c_->failed) return false;
  if (window_w <= 0 || window_h <= 0) return true;  // nothing of it shows
  if (window_w != w_ || window_h != h_ || images_[0] == nullptr) {
    Wait();
    FreeImages();
    if (!MakeImages(window_w, window_h)) return false;
  }
  Collect(-1);
  if (images_[next_]->busy) Collect(next_);
  writing_ = images_[next_].get();
  placed_ = FitFrame(w_, h_, frame_w, frame_h);
  // The black around a frame that does not fill the window is the same in
  // every frame: written once for each image, then only the frame's pixels.
  whole_ = !(writing_->bordered && writing_->placed == placed_);
  return true;
}

void ShmPresent::WriteRows(const Surface& frame, int32_t row_begin, int32_t row_end) {
  if (writing_ == nullptr) return;
  const WindowRows rows = WindowRowsOf(placed_, frame, row_begin, row_end);
  char* data = writing_->img->data;
  const size_t pitch = static_cast<size_t>(writing_->img->bytes_per_line);
  // Through the caches: streamed stores, which neither read a line of the
  // segment in nor keep one, took a fifth off this process's time a frame
  // but put a tenth or more on the server's, which then reads the image
  // from memory (bench/floor/measure.py).
  if (whole_)
    WriteWindowRows(frame, placed_, data, pitch, order_, 0xFF000000u, rows.begin, rows.end);
  else
    WriteFrameRows(frame, placed_, data, pitch, order_, 0xFF000000u, rows.begin, rows.end);
}

bool ShmPresent::Finish() {
  if (writing_ == nullptr) return !c_->failed;
  Image& im = *writing_;
  writing_ = nullptr;
  im.bordered = true;
  im.placed = placed_;
  XShmPutImage(c_->dpy, c_->window, c_->gc, im.img, 0, 0, 0, 0, static_cast<unsigned>(w_),
               static_cast<unsigned>(h_), True);
  XFlush(c_->dpy);
  im.busy = true;
  next_ = 1 - next_;
  return !c_->failed;
}

void ShmPresent::Wait() {
  if (c_->failed) return;
  Collect(0);
  Collect(1);
}

ShmPresent::~ShmPresent() {
  if (c_ == nullptr) return;
  Connection& c = *c_;
  if (c.dpy != nullptr) {
    Wait();
    FreeImages();
    if (c.gc != nullptr) XFreeGC(c.dpy, c.gc);
    XCloseDisplay(c.dpy);
  }
  for (Connection** at = &g_open; *at != nullptr; at = &(*at)->next)
    if (*at == &c) {
      *at = c.next;
      break;
    }
}

}  // namespace tw::x11
