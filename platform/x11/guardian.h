// The guardian: a small process that puts the X display's mode back when the
// program dies without doing so itself (SIGKILL, a crash, an abort).
//
// It is forked before SDL starts, so it shares no connection, thread or lock
// with SDL, and it is linked to the program by a pipe (a Unix socket pair, so
// that writing to a guardian that has gone never raises SIGPIPE). The program
// tells it the desktop's mode and the mode it switched to (with RandR 1.2,
// the monitor it switched and what the switch changed, as it was), and later
// that the desktop's mode is back. When the pipe closes without that word,
// the program has died: the guardian puts the desktop's mode (or what the
// switch changed, as the program's own way back does) back through RandR,
// but only if the screen (the program's monitor) is still at the program's
// mode (a mode that someone else set meanwhile is left alone), prints one
// line on stderr and exits. It also exits when the X server goes away.
#pragma once

#include <cstdint>
#include <string>

namespace tw::x11 {

class Guardian {
 public:
  Guardian() = default;
  Guardian(const Guardian&) = delete;
  Guardian& operator=(const Guardian&) = delete;
  // Closing the pipe: a guardian told Restored() last exits quietly, one
  // told Switched() or SwitchedLayout() last restores.
  ~Guardian();

  // Forks the guardian for the display named by DISPLAY. False, with the
  // failed call and its error in `why`, when no process could be made; the
  // program then runs unguarded.
  bool Start(std::string* why);
  // The guardian's process id, once started.
  int Pid() const { return pid_; }

  // The program has switched the screen from desktop_w x desktop_h to
  // set_w x set_h.
  void Switched(int desktop_w, int desktop_h, int set_w, int set_h);
  // The program is switching CRTC `crtc` from desktop_w x desktop_h to
  // set_w x set_h; `layout` is what the switch changes, as it was
  // (EncodeRecord).
  void SwitchedLayout(const std::string& layout, uint32_t crtc, int desktop_w, int desktop_h,
                      int set_w, int set_h);
  // The desktop's mode is back; the guardian has nothing more to do.
  void Restored();

 private:
  void Send(const char* text, int length);
  int fd_ = -1;
  int pid_ = -1;
};

}  // namespace tw::x11
