#include "platform/vuzorere/PortDevices.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/pictor/VDrawSurface.h"

namespace vuzorere {

namespace {

struct PortDevice {
  win32::HDC dc = nullptr;
  bool owned = false;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  int savedLevel = 0;                    // the state EndPortDrawing goes back to
  std::vector<win32::HDC> pointedAt;     // the latest last
};

std::mutex& DevicesMutex() {
  static std::mutex m;
  return m;
}
std::map<GrafPtr, PortDevice>& Devices() {
  static auto* devices = new std::map<GrafPtr, PortDevice>;
  return *devices;
}

// A device context of its own goes; a caller's is given back in the state it came in.
void Release(PortDevice& d) {
  if (d.owned && d.dc) win32::DeleteDC(d.dc);
  else if (d.dc && d.savedLevel > 0) win32::RestoreDC(d.dc, d.savedLevel);
  d = PortDevice();
}

// Opens the port (current from now on) with the device's bounds, on the device context; what the
// port drew on before goes.
OSErr Attach(GrafPtr port, win32::HDC dc, bool owned, nexa::VDrawSurface* surface) {
  const int width = win32::GetDeviceCaps(dc, win32::HORZRES), height = win32::GetDeviceCaps(dc, win32::VERTRES);
  port->portRect = QDRect{0, 0, int16_t(std::min(height, 32767)), int16_t(std::min(width, 32767))};
  OpenPort(port);
  std::lock_guard lock(DevicesMutex());
  PortDevice& d = Devices()[port];
  Release(d);
  d.dc = dc;
  d.owned = owned;
  d.surface = nexa::VRefPtr<nexa::VDrawSurface>(surface);
  d.savedLevel = win32::SaveDC(dc);
  return noErr;
}

}  // namespace

OSErr OpenPortOnSurface(GrafPtr port, nexa::VDrawSurface* surface) {
  if (!port || !surface) return paramErr;
  win32::HDC dc = win32::CreateSurfaceDC(surface);
  if (!dc) return paramErr;
  return Attach(port, dc, true, surface);
}

OSErr OpenPortOnDC(GrafPtr port, win32::HDC dc) {
  if (!port || !dc || win32::GetDeviceCaps(dc, win32::LOGPIXELSX) == 0) return paramErr;
  return Attach(port, dc, false, nullptr);
}

win32::HDC GetPortDC(GrafPtr port) {
  std::lock_guard lock(DevicesMutex());
  const auto it = Devices().find(port);
  if (it == Devices().end()) return nullptr;
  const PortDevice& d = it->second;
  return d.pointedAt.empty() ? d.dc : d.pointedAt.back();
}

win32::HDC GetCurrentPortDC() {
  GrafPtr current = nullptr;
  GetPort(&current);
  if (win32::HDC dc = GetPortDC(current)) return dc;
  return GetPortDC(GetDefaultPort());
}

GrafPtr GetDefaultPort() {
  static GrafPtr port = [] {
    // Not current: opening it must not change the caller's port.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    auto* p = new GrafPort;
    OpenPortOnDC(p, win32::CreateCompatibleDC(nullptr));
    {
      std::lock_guard lock(DevicesMutex());
      Devices()[p].owned = true;
    }
    SetPort(saved);
    return p;
  }();
  return port;
}

OSErr PointPortAtDC(GrafPtr port, win32::HDC dc, int16_t mode) {
  std::lock_guard lock(DevicesMutex());
  const auto it = Devices().find(port);
  if (it == Devices().end()) return paramErr;
  PortDevice& d = it->second;
  if (mode == 2) {
    if (!dc || win32::GetDeviceCaps(dc, win32::LOGPIXELSX) == 0) return paramErr;
    d.pointedAt.push_back(dc);
    return noErr;
  }
  if (mode == 0 && !d.pointedAt.empty()) {
    d.pointedAt.pop_back();
    return noErr;
  }
  return paramErr;
}

void EndPortDrawing(GrafPtr port) {
  std::lock_guard lock(DevicesMutex());
  const auto it = Devices().find(port);
  if (it == Devices().end() || !it->second.dc) return;
  PortDevice& d = it->second;
  if (d.savedLevel > 0) win32::RestoreDC(d.dc, d.savedLevel);
  d.savedLevel = win32::SaveDC(d.dc);
  if (d.surface) d.surface->MarkDirty();
  win32::GdiFlush();
}

void ForgetPortDevice(GrafPtr port) {
  std::lock_guard lock(DevicesMutex());
  const auto it = Devices().find(port);
  if (it == Devices().end()) return;
  Release(it->second);
  Devices().erase(it);
}

}  // namespace vuzorere
