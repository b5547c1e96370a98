#pragma once
// Opening a document or an address the way the desktop does: the program's opener (xdg-open)
// gets it as its one argument, never through a shell. The program (and tests) may put another
// opener in place.
#include <string>

#include "platform/win32/WindowLayer.h"

namespace win32 {

// Answers a value above 32 when the opener started, 2 (file not found) when it could not, and
// 87 (invalid parameter) for an empty target or one that would read as an option.
intptr_t ShellExecuteW(HWND owner, const WCHAR* operation, const WCHAR* file, const WCHAR* parameters,
                       const WCHAR* directory, int show);

// The opener gets the target (UTF-8); true when it opened it. Null goes back to xdg-open.
using ShellOpener = bool (*)(const std::string& target);
void SetShellOpener(ShellOpener opener);

}  // namespace win32
