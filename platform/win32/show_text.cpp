/*
 * Tries a single write to the standard handle and falls back to a modal message box unless the
 * whole text went out.
 */
#include "platform/win32/show_text.h"

#include "platform/win32/windows_api.h"

namespace tw::win32 {

void ShowText(const std::string& text, bool error) {
  HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A short write counts as a failure too, and the box then shows the full text again.
    if (WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size())
      return;
  }
  MessageBoxA(nullptr, text.c_str(), "Tarnwick",
              MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace tw::win32
