#pragma once
// What the toolbox's graphics hold once for the process, from its start to its stop: the
// standard line dashes of the dash menus, the screen's resolution and the optional copy entries
// (transparent and blended copies); and the scoped switch of the compatibility layer's port.
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

// At the toolbox's start and stop. QZ_TEST_NO_MSIMG32=1 stands for a system without the
// library of the optional copies: both entries are then null.
void InitGraphics();
void ShutdownGraphics();
bool IsGraphicsStarted();

// Eight patterns of run lengths in pixels, drawn and skipped in turn from a drawn run; empty
// outside the graphics' life.
const std::vector<std::vector<sWORD>>& GetStandardDashes();
// LOGPIXELSX of a memory context compatible with the screen; 0 before the start.
sLONG GetScreenResolution();

using TransparentBltProc = win32::BOOL (*)(win32::HDC, int, int, int, int, win32::HDC, int, int, int, int,
                                           win32::UINT);
using AlphaBlendProc = win32::BOOL (*)(win32::HDC, int, int, int, int, win32::HDC, int, int, int, int,
                                       win32::BLENDFUNCTION);
// Null when the library is absent (the painters then copy without them).
TransparentBltProc GetTransparentBltEntry();
AlphaBlendProc GetAlphaBlendEntry();

// Makes a port current for the scope, with the device context the port then draws on; the port
// current before comes back at the end of the scope.
class StPortSetter {
 public:
  explicit StPortSetter(vuzorere::GrafPtr port);
  virtual ~StPortSetter();
  StPortSetter(const StPortSetter&) = delete;
  StPortSetter& operator=(const StPortSetter&) = delete;

  win32::HDC GetPortDC() const { return fPortDC; }
  vuzorere::GrafPtr GetPreviousPort() const { return fPrevious; }

 private:
  win32::HDC fPortDC = nullptr;
  vuzorere::GrafPtr fPrevious = nullptr;
};

}  // namespace oldbox
