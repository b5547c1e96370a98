#pragma once
// The device contexts of the layer's ports: a port drawn through the GDI layer is a surface (or
// a device context it was put on) with its HDC. The painters find the current port's device
// context here, point a port at another device context for a while (a recorded picture) and end
// a drawing bracket.
#include "platform/vuzorere/Ports.h"
#include "platform/win32/gdi/Gdi.h"

namespace nexa {
class VDrawSurface;
}

namespace vuzorere {

// Opens the port on the surface (retained): its bounds are the surface's and its device context
// (its own, deleted when the port closes) draws on its pixels. paramErr for a surface without
// pixels.
OSErr OpenPortOnSurface(GrafPtr port, nexa::VDrawSurface* surface);
// Opens the port on a device context the caller keeps; the bounds are the device's.
OSErr OpenPortOnDC(GrafPtr port, win32::HDC dc);
// The device context the port draws on: the one it is pointed at, else its own; null for a
// port without one.
win32::HDC GetPortDC(GrafPtr port);
// The current port's device context; without a current port (or one without a device
// context), the default port's.
win32::HDC GetCurrentPortDC();
// The port drawing happens in when no window gives one: on a memory context compatible with the
// screen. It lives as long as the process.
GrafPtr GetDefaultPort();
// Mode 2 points the port at the device context until mode 0 points it back (the pointings nest);
// paramErr for any other mode, a port or device context that is not there, or nothing to point
// back from.
OSErr PointPortAtDC(GrafPtr port, win32::HDC dc, int16_t mode);
// Ends a drawing through the port's own device context: what the drawing selected, clipped or
// moved goes back to the state the port gave it, and its surface shows the change.
void EndPortDrawing(GrafPtr port);

// Called when a port closes: its device context goes (when its own) and its surface is released.
void ForgetPortDevice(GrafPtr port);

}  // namespace vuzorere
