// Text for the person who started the program, from a GUI program that has
// no console of its own.
#pragma once

#include <string>

namespace tw::win32 {

// Writes `text` to the standard output, or to the standard error when it is
// an error, where the program has one (started from a script, a redirected
// console or Wine in a terminal). Started from Explorer or a shortcut it has
// neither, and the text is shown in a message box instead.
void ShowText(const std::string& text, bool error);

}  // namespace tw::win32
