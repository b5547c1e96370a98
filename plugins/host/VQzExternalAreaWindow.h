#pragma once
// A plug-in area in a window of its own: the window's content is the area, which the plug-in
// draws and which takes the window's clicks, keys and idle turns; closing the window closes it.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/fundus/VString.h"

// How a window type asks for its external window: the type without its option bits, the options
// passed with it, and whether it floats.
struct ExternalWindowStyle {
  nexa::sLONG type = 0;
  nexa::sLONG options = 1;
  bool floating = false;
};
ExternalWindowStyle ExternalWindowStyleOfType(nexa::sLONG type);
// Dialog types and floating palettes open as dialog windows; every other type as a document.
bool IsDialogWindowStyle(const ExternalWindowStyle& style);

// The window for the plug-in area command of that name (with or without its "%" mark), the
// rectangle as left, top, right, bottom on the screen; its reference, 0 when no area command has
// the name, there is no window server or the plug-in refused the area.
// Once the area is made, `opened` (when given) is told it; when it answers false the window is
// closed again and the answer is 0.
class VQzPluginArea;
nexa::sLONG OpenExternalWindow(const nexa::VString& areaName, const std::array<int16_t, 4>& rect,
                               const nexa::VString& title, const ExternalWindowStyle& style,
                               const std::function<bool(VQzPluginArea&)>& opened = nullptr);

// The program's own way of showing the area a plug-in asks for in a window of its own (a form
// holding that one area, in a window of the current process), installed from above this library:
// the area's data handed back to the plug-in, 0 when none opened. Without one the area fills a
// bare window (OpenExternalWindow).
using ExternalAreaWindowOpener = nexa::sLONG (*)(const nexa::VString& areaName, const std::array<int16_t, 4>& rect,
                                                 const nexa::VString& title, const ExternalWindowStyle& style);
void SetExternalAreaWindowOpener(ExternalAreaWindowOpener opener);
ExternalAreaWindowOpener GetExternalAreaWindowOpener();
// With it, the window (its reference) of the current process that shows the area of that data in
// a window of its own; 0 when none.
using ExternalAreaWindowFinder = nexa::sLONG (*)(std::uintptr_t areaData);
void SetExternalAreaWindowFinder(ExternalAreaWindowFinder finder);
ExternalAreaWindowFinder GetExternalAreaWindowFinder();

namespace nexa {
class VPictureData_Bitmap;
}
// A picture of the pixels a plug-in drew into (0x00RRGGBB rows of `width`); pixels of the
// transparent colour stay clear. Retained for the caller; null when no surface could be made.
nexa::VPictureData_Bitmap* PictureOfAreaPixels(const uint32_t* pixels, nexa::sLONG width, nexa::sLONG height,
                                               uint32_t transparent);
