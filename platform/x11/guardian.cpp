#include "platform/x11/guardian.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/guard_decision.h"
#include "platform/x11/layout.h"
#include "platform/x11/randr.h"

namespace tw::x11 {
namespace {

// What the guardian knows of the program's mode and of its end.
struct Watch {
  bool switched = false;  // at the program's mode, not yet told it is back
  ScreenSize desktop, set;
  // With RandR 1.2: what the switch changed, as it was, and the CRTC
  // switched.
  std::optional<SwitchRecord> layout;
  uint32_t crtc = 0;
  int signal = 0;       // the fatal signal the program reported, if any
  bool exited = false;  // the program called exit() without restoring
};

// Applies one line of the pipe: "S dw dh w h", "M crtc dw dh w h layout",
// "R", "D signal" or "E".
void Apply(const std::string& line, Watch* w) {
  if (line == "R") {
    w->switched = false;
    return;
  }
  if (line == "E") {
    w->exited = true;
    return;
  }
  int sig = 0;
  if (std::sscanf(line.c_str(), "D %d", &sig) == 1) {
    w->signal = sig;
    return;
  }
  Watch n;
  if (std::sscanf(line.c_str(), "S %d %d %d %d", &n.desktop.width, &n.desktop.height, &n.set.width,
                  &n.set.height) == 4) {
    n.switched = true;
    *w = n;
    return;
  }
  std::istringstream in(line);
  std::string tag, rest;
  if (in >> tag >> n.crtc >> n.desktop.width >> n.desktop.height >> n.set.width >> n.set.height &&
      tag == "M" && std::getline(in, rest)) {
    n.layout = DecodeRecord(rest);
    n.switched = n.layout.has_value();
    if (n.switched) *w = std::move(n);
  }
}

// The program's end of the pipe, for the fatal-signal handler and exit().
int g_program_fd = -1;

// Writes text to the guardian from a signal handler or exit(): one send,
// nothing that allocates or locks.
void Report(const char* text, size_t length) {
  const int fd = g_program_fd;
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = send(fd, text, length, MSG_NOSIGNAL);
}

// A signal that would end the process unhandled: say which, then let it end
// the process as it would have (the handler is reset as it is entered).
extern "C" void OnFatalSignal(int sig) {
  char line[16] = "D ";
  int n = 2;
  if (sig >= 10) line[n++] = static_cast<char>('0' + sig / 10 % 10);
  line[n++] = static_cast<char>('0' + sig % 10);
  line[n++] = '\n';
  Report(line, static_cast<size_t>(n));
  raise(sig);
}

extern "C" void OnExit() { Report("E\n", 2); }

// Every signal whose default ends the process and that nothing else in the
// program handles (SIGINT, SIGTERM, SIGHUP and SIGQUIT end it cleanly;
// SIGKILL cannot be caught). Signals that are ignored stay ignored.
void ReportFatalSignals() {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ,
                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGIO, SIGPWR}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO) != 0)
      continue;
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
  }
}

// How the program ended, from the exit code the kernel keeps in
// /proc/PID/stat (field 52) while the process is exiting or a zombie: the
// guardian sees the pipe close while the program is still in its exit, before
// its parent can reap it. None once it has been reaped.
std::optional<ProgramEnd> ExitCodeOf(pid_t program) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(program));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[2048];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return std::nullopt;
  buf[n] = '\0';
  // Fields after the command name, which is in parentheses and may hold
  // anything: the state is field 3.
  const char* p = std::strrchr(buf, ')');
  if (p == nullptr) return std::nullopt;
  ++p;
  int field = 2;
  long long value = -1;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    ++field;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (field == 52) {
      value = end != p ? v : -1;
      break;
    }
    while (*p != '\0' && *p != ' ') ++p;
  }
  if (value < 0) return std::nullopt;
  const int status = static_cast<int>(value);
  if ((status & 0x7F) != 0) return ProgramEnd::Signalled(status & 0x7F);
  return ProgramEnd::Exited(static_cast<uint32_t>(status >> 8 & 0xFF));
}

// How the program ended: the signal it reported, else what the kernel still
// keeps of it, else (it has been reaped already) exit() if it said so. A
// program that said nothing, was reaped, and closed the pipe without its
// word was killed by the one signal it cannot see.
ProgramEnd HowItEnded(const Watch& w, pid_t program) {
  if (w.signal != 0) return ProgramEnd::Signalled(w.signal);
  if (const std::optional<ProgramEnd> kernel = ExitCodeOf(program)) return *kernel;
  if (w.exited) return ProgramEnd{};
  return ProgramEnd::Signalled(SIGKILL);
}

extern "C" int QuietIoError(Display*) { _exit(0); }
extern "C" int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Applies the guard's rule to the screen through RandR. Returns the line
// to say, or an empty text when there was nothing to do.
std::string Restore(Display* d, Randr* randr, const Watch& w, pid_t program) {
  const ProgramEnd how = HowItEnded(w, program);  // before the kernel forgets it
  if (w.layout) return randr->PutBack(how, *w.layout, w.crtc, w.desktop, w.set);
  const Window root = DefaultRootWindow(d);
  XRRScreenConfiguration* sc = XRRGetScreenInfo(d, root);
  if (sc == nullptr) return "";
  Rotation rotation = 0;
  const SizeID current = XRRConfigCurrentConfiguration(sc, &rotation);
  int count = 0;
  XRRScreenSize* sizes = XRRConfigSizes(sc, &count);
  std::optional<ScreenSize> now;
  if (current < count) now = ScreenSize{sizes[current].width, sizes[current].height};
  const std::string line = GuardDisplay(how, now, w.desktop, w.set, [&] {
    for (int i = 0; i < count; ++i)
      if (sizes[i].width == w.desktop.width && sizes[i].height == w.desktop.height)
        return XRRSetScreenConfig(d, sc, root, static_cast<SizeID>(i), rotation, CurrentTime) == 0;
    return false;
  });
  XRRFreeScreenConfigInfo(sc);
  XSync(d, False);
  return line;
}

[[noreturn]] void GuardianMain(int fd, pid_t program) {
  // Signals from the terminal go to the whole process group; the guardian
  // outlives them and ends only with its pipe or its X server.
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
    signal(sig, SIG_IGN);
  prctl(PR_SET_NAME, "tarnwick-guard", 0, 0, 0);
  // Keep nothing of the program's but stdin, stdout, stderr and the pipe.
  if (fd != 3) {
    if (dup2(fd, 3) < 0) _exit(0);
    close(fd);
    fd = 3;
  }
  for (int other = 4; other < 1024; ++other) close(other);

  Display* d = nullptr;          // opened at the switch: only then is there a mode to guard
  std::unique_ptr<Randr> randr;  // on d, keeping its record of the screen current
  Watch watch;
  std::string pending;
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {d != nullptr ? ConnectionNumber(d) : -1, POLLIN, 0}};
    if (poll(p, d != nullptr ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      _exit(0);
    }
    if (d != nullptr && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      // Nothing is asked of the server, so anything readable is its going
      // away (the I/O error handler exits) or a notice of a change.
      randr->TakeChanges();
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program has gone
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      Apply(pending.substr(0, nl), &watch);
      pending.erase(0, nl + 1);
    }
    if (watch.switched && d == nullptr) {
      d = XOpenDisplay(nullptr);
      if (d == nullptr) _exit(0);
      XSetIOErrorHandler(QuietIoError);
      XSetErrorHandler(IgnoreError);
      randr = std::make_unique<Randr>(d);
    }
  }
  if (watch.switched && d != nullptr) {
    const std::string line = Restore(d, randr.get(), watch, program);
    if (!line.empty()) {
      [[maybe_unused]] const ssize_t w = write(2, line.data(), line.size());
    }
  }
  _exit(0);
}

}  // namespace

bool Guardian::Start(std::string* why) {
  if (fd_ >= 0) return true;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    *why = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  const pid_t program = getpid();
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + std::strerror(errno);
    close(sv[0]);
    close(sv[1]);
    return false;
  }
  if (pid == 0) {
    close(sv[0]);
    GuardianMain(sv[1], program);
  }
  close(sv[1]);
  fd_ = sv[0];
  pid_ = pid;
  g_program_fd = fd_;
  ReportFatalSignals();
  std::atexit(OnExit);
  return true;
}

Guardian::~Guardian() {
  if (fd_ < 0) return;
  g_program_fd = -1;
  close(fd_);
}

void Guardian::Send(const char* text, int length) {
  if (fd_ < 0) return;
  while (length > 0) {
    const ssize_t n = send(fd_, text, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_program_fd = -1;
      close(fd_);  // the guardian has gone
      fd_ = -1;
      return;
    }
    text += n;
    length -= static_cast<int>(n);
  }
}

void Guardian::Switched(int desktop_w, int desktop_h, int set_w, int set_h) {
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "S %d %d %d %d\n", desktop_w, desktop_h, set_w, set_h);
  Send(line, n);
}

void Guardian::SwitchedLayout(const std::string& layout, uint32_t crtc, int desktop_w,
                              int desktop_h, int set_w, int set_h) {
  const std::string line = "M " + std::to_string(crtc) + " " + std::to_string(desktop_w) + " " +
                           std::to_string(desktop_h) + " " + std::to_string(set_w) + " " +
                           std::to_string(set_h) + " " + layout + "\n";
  Send(line.data(), static_cast<int>(line.size()));
}

void Guardian::Restored() { Send("R\n", 2); }

}  // namespace tw::x11
