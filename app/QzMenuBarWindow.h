#pragma once
#include <functional>

#include "platform/fenestra/VWindow.h"

namespace nexa {
class IMenuDelegate;
class VMenuBar;
class VString;
}  // namespace nexa

// A window across the top of the first screen (at most 800 wide) holding a new menu bar named
// NAME that reports to DELEGATE, filled by FILL before it is shown in the window; a null window
// when none can be made. The window is not shown yet.
nexa::VWindow MakeMenuBarWindow(const nexa::VString& title, const nexa::VString& name, nexa::IMenuDelegate* delegate,
                                const std::function<void(nexa::VMenuBar&)>& fill);
