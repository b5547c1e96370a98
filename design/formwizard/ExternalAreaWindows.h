#pragma once
// The zone form: a hidden, generated form holding a single plug-in area ("__zone__", its area
// kind and data named "zone"), which shows a plug-in area alone in a window of its own. And
// the external area windows of a process: the input form controllers that show it, each known
// by the plug-in data of its area.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "plugins/host/VQzExternalAreaWindow.h"

class saisierec;
class VFormObject_Plugin;
class VQzPlugin;
namespace nexa {
class VRect;
class VString;
}

// The zone form's layout, made on first use and kept for the run (the same every later call);
// null when it could not be saved.
const std::vector<nexa::uBYTE>* GetZoneForm();
// The name of the zone form's one plug-in area object.
extern const char* const kZoneAreaObjectName;

// A controller showing the zone form becomes an external area window of its area's plug-in data;
// forgotten when it closes.
void MarkExternalAreaWindow(saisierec* controller, std::uintptr_t areaData);
void ForgetExternalAreaWindow(saisierec* controller);
// The controller of the current process's first open external area window whose area data is
// areaData; null when none (a window of another process is never answered).
saisierec* FindExternalAreaWindow(std::uintptr_t areaData);
// Its window's reference; 0 when none.
nexa::sLONG FindExternalAreaWindowReference(std::uintptr_t areaData);

// True when the plug-in has no 'WNVS' resource of the area's id (its area command's number in
// the plug-in): looked for in the plug-in's own resource files, made current for the lookup, when
// it has some, else along the whole chain of the compatibility layer's resource files. The
// current resource file is the one before.
bool PluginWindowResourceMissing(const VQzPlugin& plugin, nexa::sWORD areaID);
// The options of the window of the area command `command` (its global number): the given ones
// with 14 when its plug-in has no window resource for it, else with 12.
nexa::sLONG ExternalAreaWindowOptions(nexa::sLONG command, nexa::sLONG options);

// A window of the current process showing the zone form, its area served by the plug-in area
// command of that name (with or without its "%" mark), at the rectangle (left, top, right, bottom
// on the screen), titled, a dialog window when the style's type is a dialog's, with the style's
// options and those of its plug-in (ExternalAreaWindowOptions). An empty rectangle: where and as
// large as the placement (left, top, width, height) says, in the middle of the screen when option
// bit 0 is set; without a placement the form's own size. An external area window of the area's
// plug-in data until it closes. The area object (its controller in outController when asked);
// null, with nothing left open, when no plug-in offers the area, no window opens or the plug-in
// made no area.
VFormObject_Plugin* OpenExternalAreaWindow(const nexa::VString& areaName, const std::array<nexa::sWORD, 4>& rect,
                                           const nexa::VString& title, const ExternalWindowStyle& style = {},
                                           saisierec** outController = nullptr, const nexa::VRect* placement = nullptr);
// The same, answering the area's plug-in data (0 for none): what a plug-in that asked for the
// window is handed.
std::uintptr_t OpenExternalAreaWindowData(const nexa::VString& areaName, const std::array<nexa::sWORD, 4>& rect,
                                          const nexa::VString& title);
// The same, answering the window's reference (0 for none): what the language is handed.
nexa::sLONG OpenExternalAreaWindowReference(const nexa::VString& areaName, const std::array<nexa::sWORD, 4>& rect,
                                            const nexa::VString& title, const ExternalWindowStyle& style);

// Runs the plug-in area of a shown form alone in the form's window: the zone form takes the
// window over, its area going on with the area of formObject, until its entry ends; then the
// form has its window back, its area as it was left, and the object is redrawn. False, with
// nothing changed, when the object shows no started area in a form window.
bool ShowPluginAreaAlone(VFormObject_Plugin* formObject);
