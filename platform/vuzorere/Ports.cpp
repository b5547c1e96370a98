#include "platform/vuzorere/Ports.h"

#include "platform/vuzorere/PortDevices.h"

#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"

namespace vuzorere {

namespace {

constexpr size_t kRectRgnSize = 10;
constexpr QDRect kWideOpen{-32767, -32767, 32767, 32767};

GrafPtr& CurrentPort() {
  static thread_local GrafPtr current = nullptr;  // per thread, as the memory error
  return current;
}

}  // namespace

Handle NewRectRgn(const QDRect& bounds) {
  Handle region = NewHandle(Size(kRectRgnSize));
  if (region) SetRectRgn(region, bounds);
  return region;
}

void SetRectRgn(Handle region, const QDRect& bounds) {
  if (!region) return;
  if (GetHandleSize(region) != Size(kRectRgnSize)) SetHandleSize(region, Size(kRectRgnSize));
  if (GetHandleSize(region) != Size(kRectRgnSize)) return;
  const uint16_t size = kRectRgnSize;
  std::memcpy(*region, &size, 2);
  const int16_t sides[4] = {bounds.top, bounds.left, bounds.bottom, bounds.right};
  std::memcpy(*region + 2, sides, 8);
}

QDRect GetRgnBounds(Handle region) {
  QDRect bounds;
  if (!region || !*region || GetHandleSize(region) < Size(kRectRgnSize)) return bounds;
  int16_t sides[4];
  std::memcpy(sides, *region + 2, 8);
  return QDRect{sides[0], sides[1], sides[2], sides[3]};
}

GrafPort::~GrafPort() { ClosePort(this); }

void OpenPort(GrafPtr port) {
  if (!port) return;
  // A port opened again keeps its region blocks, set anew.
  if (!port->visRgn) port->visRgn = NewRectRgn(port->portRect);
  if (!port->clipRgn) port->clipRgn = NewRectRgn(kWideOpen);
  SetRectRgn(port->visRgn, port->portRect);
  SetRectRgn(port->clipRgn, kWideOpen);
  port->port.NoClip();
  CurrentPort() = port;
}

void ClosePort(GrafPtr port) {
  if (!port) return;
  ForgetPortDevice(port);
  DisposeHandle(port->visRgn);
  DisposeHandle(port->clipRgn);
  port->visRgn = port->clipRgn = nullptr;
  if (CurrentPort() == port) CurrentPort() = nullptr;
}

void GetPort(GrafPtr* outPort) { *outPort = CurrentPort(); }
void SetPort(GrafPtr port) { CurrentPort() = port; }

void ClipRect(const QDRect& clip) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  port->port.ClipRect(clip);
  SetRectRgn(port->clipRgn, clip);
}

void MoveTo(int16_t h, int16_t v) {
  if (GrafPtr port = CurrentPort()) port->port.MoveTo(h, v);
}

void DrawText(const void* text, int16_t first, int16_t count) {
  GrafPtr port = CurrentPort();
  if (!port || !text || first < 0 || count <= 0) return;
  port->port.DrawString(MacRomanToUTF8(static_cast<const uint8_t*>(text) + first, size_t(count)));
}

OSErr DrawPictureAt(Handle picture, GrafPtr port, int16_t h, int16_t v) {
  if (!port || !picture || !*picture) return paramErr;
  QDPicture played;
  if (!played.Parse(reinterpret_cast<const uint8_t*>(*picture), size_t(GetHandleSize(picture)))) return paramErr;
  port->port.DrawPicture(played, h, v);
  return noErr;
}

}  // namespace vuzorere
