#include "legacy/toolbox/docking/VPlugInAreaHost.h"

#include <algorithm>
#include <cstring>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

// A view and the window that stands for the form's.
struct HostedArea {
  VWindow* window = nullptr;
  VPlugIn* view = nullptr;
};

std::map<std::string, VPlugInAreaHost::Factory>& Classes() {
  static std::map<std::string, VPlugInAreaHost::Factory> classes;
  return classes;
}

std::map<sLONG, HostedArea>& Areas() {
  static std::map<sLONG, HostedArea> areas;
  return areas;
}

sLONG gNextReference = 0;

std::string NameOf(const uint8_t* pascal) { return pascal ? std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]) : std::string(); }

// The form's codes where they mean another event: a drag's phase asks, as a drag over, whether
// the area takes it; its feedback question has no event.
uWORD EventOf(uWORD what) {
  switch (what) {
    case QZ_AREA_CMD_DRAG_PHASE: return kAreaDragOver;
    case QZ_AREA_CMD_DRAG_FEEDBACK: return 81;
    default: return what;
  }
}

// The window stands for the form's: the area's rectangle lies where the form has it.
VWindow* NewStandInWindow(const QzAreaCommandRect& rect) {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, false);
  window->SetPosition(0, 0, 0);
  window->SetSize(std::max<sLONG>(rect.right, 1), std::max<sLONG>(rect.bottom, 1), 0);
  return window;
}

// Draws the area's part of the window into the form's offscreen (window coordinates).
void DrawInto(HostedArea& hosted, VAreaRecord& area, const QzAreaCommandOffscreen& offscreen) {
  const sLONG width = hosted.window->GetWidth(), height = hosted.window->GetHeight();
  nexa::VDrawSurface* surface = nexa::VDrawSurface::Create(width, height);
  if (!surface) return;
  win32::HDC dc = win32::CreateSurfaceDC(surface);
  auto* port = &hosted.window->GetToolboxWindow()->port;
  if (dc && vuzorere::PointPortAtDC(port, dc, 2) == 0) {
    const vuzorere::QDRect clip{offscreen.top, offscreen.left, offscreen.bottom, offscreen.right};
    vuzorere::ClipRect(clip);
    hosted.view->HandleAreaEvent(area);
    vuzorere::PointPortAtDC(port, dc, 0);
    vuzorere::ClipRect(port->portRect);
  }
  if (dc) win32::DeleteDC(dc);
  const uint8_t* pixels = surface->GetPixels();
  const sLONG stride = surface->GetStride();
  for (sLONG y = std::max<sLONG>(offscreen.top, 0); y < std::min<sLONG>(offscreen.bottom, height); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    uint32_t* to = offscreen.pixels + size_t(y - offscreen.top) * size_t(offscreen.rowPixels);
    for (sLONG x = std::max<sLONG>(offscreen.left, 0); x < std::min<sLONG>(offscreen.right, width); ++x)
      to[x - offscreen.left] = row[x] & 0x00FFFFFFu;
  }
  surface->Release();
}

}  // namespace

void VPlugInAreaHost::RegisterClass(const std::string& name, Factory factory) { Classes()[name] = factory; }

void VPlugInAreaHost::UnregisterClass(const std::string& name) { Classes().erase(name); }

VPlugIn* VPlugInAreaHost::FindView(sLONG reference) {
  const auto it = Areas().find(reference);
  return it == Areas().end() ? nullptr : it->second.view;
}

sLONG VPlugInAreaHost::CountViews() { return sLONG(Areas().size()); }

void VPlugInAreaHost::HandleAreaCommand(void* const parameters[7]) {
  auto* command = static_cast<QzAreaCommandEvent*>(parameters[0]);
  auto* rect = static_cast<QzAreaCommandRect*>(parameters[1]);
  auto* reference = static_cast<int32_t*>(parameters[3]);
  if (!command || !rect || !reference) return;
  VAreaEvent event;
  event.what = EventOf(command->what);
  event.message = command->message;
  event.when = command->when;
  event.v = command->v;
  event.h = command->h;
  event.modifiers = command->modifiers;
  sWORD bounds[4] = {rect->top, rect->left, rect->bottom, rect->right};
  sLONG cell = *reference;
  VAreaRecord area;
  area.event = &event;
  area.bounds = bounds;
  area.name = static_cast<const uBYTE*>(parameters[2]);
  area.reference = &cell;
  area.messageData = parameters[6];

  vuzorere::GrafPtr before = nullptr;
  vuzorere::GetPort(&before);
  auto found = Areas().find(*reference);
  if (found == Areas().end()) {
    const auto factory = Classes().find(NameOf(static_cast<const uint8_t*>(parameters[2])));
    if (command->what != QZ_AREA_CMD_INIT || factory == Classes().end()) {
      command->message = kAreaNotHandled;
      return;
    }
    HostedArea hosted;
    hosted.window = NewStandInWindow(*rect);
    vuzorere::SetPort(&hosted.window->GetToolboxWindow()->port);
    hosted.view = factory->second(area);
    if (!hosted.view) {
      delete hosted.window;
      vuzorere::SetPort(before);
      command->message = kAreaNotHandled;
      return;
    }
    hosted.window->SetVisible(true);
    // The host's number of the area, kept in its variable; never an address.
    *reference = ++gNextReference;
    found = Areas().emplace(*reference, hosted).first;
  }
  HostedArea& hosted = found->second;
  vuzorere::SetPort(&hosted.window->GetToolboxWindow()->port);
  const auto* offscreen = static_cast<const QzAreaCommandOffscreen*>(parameters[6]);
  if (command->what == QZ_AREA_CMD_DRAW && offscreen && offscreen->pixels) DrawInto(hosted, area, *offscreen);
  else hosted.view->HandleAreaEvent(area);
  vuzorere::SetPort(before);
  command->message = event.message;
  command->when = event.when;
  command->modifiers = event.modifiers;
  if (event.what == kAreaDeinit && hosted.view->IsDeinitDone()) {
    delete hosted.view;
    delete hosted.window;
    Areas().erase(found);
  }
}

}  // namespace oldbox
