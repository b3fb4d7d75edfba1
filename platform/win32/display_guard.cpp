#include "platform/win32/display_guard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/guard_decision.h"

#include "platform/win32/windows_api.h"

namespace tw::win32 {
namespace {

constexpr char kGuardArg[] = "--guard-display";

// Set only once the copy has been created, so a failed start is tried again at the next call.
bool g_started = false;

void Say(const std::string& line) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (line.empty() || err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

bool StartDisplayGuard(const std::string& device, const DevMode& desktop, int set_w, int set_h) {
  if (g_started) return true;
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  // The guard waits on this process through a handle it inherits, so it
  // holds it from its first instruction: an end of this process before the
  // guard runs is still seen.
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return false;
  // A device name has no spaces or quotes ("\\.\DISPLAY1"); "-" stands for
  // none.
  if (device.find_first_of(" \"") != std::string::npos) return false;
  char line[MAX_PATH + 256];
  std::snprintf(line, sizeof line, "\"%s\" %s %llu %s %u %u %u %u %d %d", path, kGuardArg,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)),
                device.empty() ? "-" : device.c_str(), desktop.dmPelsWidth, desktop.dmPelsHeight,
                desktop.dmBitsPerPel, desktop.dmDisplayFrequency, set_w, set_h);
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
  CloseHandle(self);
  if (!ok) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  g_started = true;
  return true;
}

bool RunDisplayGuard(int argc, char** argv, int* status) {
  if (argc != 10 || std::strcmp(argv[1], kGuardArg) != 0) return false;
  *status = 0;
  const auto program =
      reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
  const char* device = std::strcmp(argv[3], "-") == 0 ? nullptr : argv[3];
  const int desktop_w = std::atoi(argv[4]), desktop_h = std::atoi(argv[5]);
  const DWORD bits = static_cast<DWORD>(std::strtoul(argv[6], nullptr, 10));
  const DWORD hz = static_cast<DWORD>(std::strtoul(argv[7], nullptr, 10));
  const int set_w = std::atoi(argv[8]), set_h = std::atoi(argv[9]);
  if (WaitForSingleObject(program, INFINITE) != WAIT_OBJECT_0) return true;
  // Without signals, the exit code is all the system tells of the end (and
  // Wine gives 0 for a process killed from outside).
  DWORD code = 0;
  const ProgramEnd how =
      GetExitCodeProcess(program, &code) ? ProgramEnd::Exited(code) : ProgramEnd{};
  CloseHandle(program);

  DEVMODEA current{};
  current.dmSize = sizeof current;
  std::optional<ScreenSize> now;
  if (EnumDisplaySettingsA(device, ENUM_CURRENT_SETTINGS, &current))
    now = ScreenSize{static_cast<int32_t>(current.dmPelsWidth),
                     static_cast<int32_t>(current.dmPelsHeight)};
  Say(GuardDisplay(how, now, {desktop_w, desktop_h}, {set_w, set_h}, [&] {
    DEVMODEA want{};
    want.dmSize = sizeof want;
    want.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    want.dmPelsWidth = static_cast<DWORD>(desktop_w);
    want.dmPelsHeight = static_cast<DWORD>(desktop_h);
    // The desktop's depth and refresh too, where the system said them.
    if (bits != 0) {
      want.dmFields |= DM_BITSPERPEL;
      want.dmBitsPerPel = bits;
    }
    if (hz > 1) {  // 0 and 1 stand for the hardware's default
      want.dmFields |= DM_DISPLAYFREQUENCY;
      want.dmDisplayFrequency = hz;
    }
    // Else the mode of the registry, which is the desktop's unless someone
    // has changed it for good meanwhile.
    return ChangeDisplaySettingsExA(device, &want, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL ||
           ChangeDisplaySettingsExA(device, nullptr, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
  }));
  return true;
}

}  // namespace tw::win32
