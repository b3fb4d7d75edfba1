/*
 * Restores the desktop's size from a second process, which outlives the first however that ends.
 * StartDisplayGuard launches the program's own executable with an inherited handle to the calling
 * process and both display sizes on its command line. In the copy, RunDisplayGuard parses them,
 * blocks until that process ends, and changes the mode only if the display still has the size that
 * was set.
 */
#include "platform/win32/display_guard.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tw {
namespace {

constexpr char kGuardArg[] = "--guard-display";

// Set only once the copy has been created, so a failed start is tried again at the next call.
bool g_started = false;

void Say(const std::string& text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  const std::string line = "tarnwick: " + text + "\n";
  DWORD written = 0;
  WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

bool StartDisplayGuard(int desktop_w, int desktop_h, int set_w, int set_h) {
  if (g_started) return true;
  char path[MAX_PATH];
  // A result equal to the buffer's size means the path was cut short.
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  // The guard waits on this process through a handle it inherits, so it
  // holds it from its first instruction: an end of this process before the
  // guard runs is still seen.
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return false;
  char line[MAX_PATH + 128];
  // For a 1920x1080 desktop going to 640x480 the line ends in "1920 1080 640 480"; with the path,
  // the marker and the handle that makes the seven arguments RunDisplayGuard expects. The quotes
  // keep a path with spaces in one piece.
  std::snprintf(line, sizeof line, "\"%s\" %s %llu %d %d %d %d", path, kGuardArg,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)), desktop_w,
                desktop_h, set_w, set_h);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // The guard's one line goes where this process's errors go.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE &&
      SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err;
  }
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessA(path, line, nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr, nullptr, &si, &pi);
  // The copy owns its inherited handle, so closing this one does not disturb its wait.
  CloseHandle(self);
  if (!ok) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  g_started = true;
  return true;
}

bool RunDisplayGuard(int argc, char** argv, int* status) {
  if (argc != 7 || std::strcmp(argv[1], kGuardArg) != 0) return false;
  *status = 0;
  const auto program =
      reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
  const int desktop_w = std::atoi(argv[3]), desktop_h = std::atoi(argv[4]);
  const int set_w = std::atoi(argv[5]), set_h = std::atoi(argv[6]);
  // Even a failed wait returns true, so that main exits instead of opening a second window.
  if (WaitForSingleObject(program, INFINITE) != WAIT_OBJECT_0) return true;
  DWORD code = 0;
  GetExitCodeProcess(program, &code);
  CloseHandle(program);

  DEVMODEA now{};
  now.dmSize = sizeof now;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now)) return true;
  const int w = static_cast<int>(now.dmPelsWidth), h = static_cast<int>(now.dmPelsHeight);
  // Back at the desktop's (the program's own restore, or the system's), or
  // at a mode someone else set: nothing to do.
  if (w != set_w || h != set_h) return true;
  DEVMODEA want{};
  want.dmSize = sizeof want;
  want.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  want.dmPelsWidth = static_cast<DWORD>(desktop_w);
  want.dmPelsHeight = static_cast<DWORD>(desktop_h);
  LONG r = ChangeDisplaySettingsA(&want, 0);
  // A null mode asks for the one stored in the registry, the fallback when the desktop's size is
  // refused.
  if (r != DISP_CHANGE_SUCCESSFUL) r = ChangeDisplaySettingsA(nullptr, 0);
  const std::string size = std::to_string(desktop_w) + "x" + std::to_string(desktop_h);
  Say("ended at " + std::to_string(set_w) + "x" + std::to_string(set_h) + " (exit code " +
      std::to_string(code) + ")" +
      (r == DISP_CHANGE_SUCCESSFUL ? "; display restored to "
                                   : "; display could not be restored to ") +
      size);
  return true;
}

}  // namespace tw
