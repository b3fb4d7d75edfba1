// tarnwick-close-window TITLE: asks the top-level window of that title to
// close, as the system's close command does (WM_CLOSE). Exits 0 when the
// request was posted, 1 when there is no such window.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tarnwick-close-window TITLE\n");
    return 2;
  }
  HWND hwnd = FindWindowA(nullptr, argv[1]);
  if (hwnd == nullptr) {
    std::fprintf(stderr, "tarnwick-close-window: no window \"%s\"\n", argv[1]);
    return 1;
  }
  if (!PostMessageA(hwnd, WM_CLOSE, 0, 0)) {
    std::fprintf(stderr, "tarnwick-close-window: cannot post to \"%s\"\n", argv[1]);
    return 1;
  }
  return 0;
}
