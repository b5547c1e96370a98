#pragma once
// The layer's port records and its current port: a drawing port of the old model (QDPort) with
// its bounds and its two regions, the visible one and the clip, kept as the layer's handles. A
// region block holds its size in bytes (16-bit), then its bounds (top, left, bottom, right,
// 16-bit each, in the machine's byte order); a rectangular region is those 10 bytes.
#include <cstdint>

#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/quickdraw/QDPort.h"

namespace vuzorere {

// A port record closes itself when it goes (its regions disposed of, current no more).
struct GrafPort {
  GrafPort() = default;
  ~GrafPort();
  GrafPort(const GrafPort&) = delete;
  GrafPort& operator=(const GrafPort&) = delete;

  QDPort port;
  QDRect portRect;
  Handle visRgn = nullptr;
  Handle clipRgn = nullptr;
};
using GrafPtr = GrafPort*;

// Makes the port's regions (visible: its bounds; clip: open wide; those of a port opened before
// are set anew) and makes it current.
void OpenPort(GrafPtr port);
// Disposes of the regions; a port that was current is current no more.
void ClosePort(GrafPtr port);
void GetPort(GrafPtr* outPort);
void SetPort(GrafPtr port);

// Region blocks.
Handle NewRectRgn(const QDRect& bounds);
void SetRectRgn(Handle region, const QDRect& bounds);
// The bounds of a region block; empty for none.
QDRect GetRgnBounds(Handle region);

// On the current port (nothing without one): the clip (with the clip region), the pen, and
// `count` bytes of Mac Roman text from `first`, drawn at the pen, which moves past them.
void ClipRect(const QDRect& clip);
void MoveTo(int16_t h, int16_t v);
void DrawText(const void* text, int16_t first, int16_t count);

// A picture of the layer (QDPicture's stored form in a handle) drawn in a port with its frame's
// top-left at (h, v); paramErr for no port or bytes that are no picture.
OSErr DrawPictureAt(Handle picture, GrafPtr port, int16_t h, int16_t v);

}  // namespace vuzorere
