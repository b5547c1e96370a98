#pragma once
// Small window, colour and key utilities of the toolbox's Windows layer: a window's menu bar
// height, the three words kept per native window, Windows virtual keys as toolbox key codes and
// 8-bit colours widened to the toolbox's 16-bit colour record.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

// Red, green, blue: 0 none, 65535 full intensity.
struct VLegacyColor {
  uWORD red = 0;
  uWORD green = 0;
  uWORD blue = 0;
};

// The height of the window's legacy menu bar; 0 without one.
sLONG GetMenuBarHeight(const void* window);

// The identifier, user data and procedure words of a native window; each setter answers the
// previous value. A window never set reads 0.
sLONG GetWindowId(const void* window);
sLONG SetWindowId(const void* window, sLONG value);
intptr_t GetWindowUserData(const void* window);
intptr_t SetWindowUserData(const void* window, intptr_t value);
intptr_t GetWindowProc(const void* window);
intptr_t SetWindowProc(const void* window, intptr_t procedure);
// A window that goes forgets its words.
void ForgetWindowWords(const void* window);

// The toolbox key code of a Windows virtual key; 0 for keys without one.
sLONG VirtualKeyToKeyCode(sLONG virtualKey);
// Each channel times 257.
void SetColorFromRGB(uBYTE red, uBYTE green, uBYTE blue, VLegacyColor& out);

}  // namespace oldbox
