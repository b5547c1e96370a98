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

VPlugInAreaHost::Factory FactoryOf(const std::string& name) {
  const auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : it->second;
}

// The window's port current for the guard's life, the caller's again after; no window changes none.
class StWindowPort {
 public:
  explicit StWindowPort(VWindow* window) {
    if (!window) return;
    vuzorere::GetPort(&fSaved);
    vuzorere::SetPort(&window->GetToolboxWindow()->port);
    fSet = true;
  }
  ~StWindowPort() {
    if (fSet) vuzorere::SetPort(fSaved);
  }
  StWindowPort(const StWindowPort&) = delete;
  StWindowPort& operator=(const StWindowPort&) = delete;

 private:
  vuzorere::GrafPtr fSaved = nullptr;
  bool fSet = false;
};

VPlugIn* MakeWith(VPlugInAreaHost::Factory factory, VAreaRecord& area, VWindow* window) {
  if (!factory) return nullptr;
  StWindowPort port(window);
  return factory(area);
}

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

bool IsDragEvent(uWORD what) {
  return what == QZ_AREA_CMD_DRAG_ACCEPT || what == QZ_AREA_CMD_DRAG_FEEDBACK || what == QZ_AREA_CMD_DROP ||
         what == QZ_AREA_CMD_DRAG_PHASE;
}

// Draws the area's part of the window into the form's offscreen (window coordinates).
void DrawInto(VWindow* window, VPlugIn* view, VAreaRecord& area, const QzAreaCommandOffscreen& offscreen) {
  const sLONG width = window->GetWidth(), height = window->GetHeight();
  nexa::VDrawSurface* surface = nexa::VDrawSurface::Create(width, height);
  if (!surface) return;
  win32::HDC dc = win32::CreateSurfaceDC(surface);
  auto* port = &window->GetToolboxWindow()->port;
  if (dc && vuzorere::PointPortAtDC(port, dc, 2) == 0) {
    const vuzorere::QDRect clip{offscreen.top, offscreen.left, offscreen.bottom, offscreen.right};
    vuzorere::ClipRect(clip);
    view->HandleAreaEvent(area);
    vuzorere::PointPortAtDC(port, dc, 0);
    vuzorere::ClipRect(port->portRect);
  }
  if (dc) win32::DeleteDC(dc);
  // The update placed the view at the area and drew what the view draws of itself; its frames
  // are painted with the window, as a window of the toolbox paints them.
  if (win32::HDC whole = win32::CreateSurfaceDC(surface)) {
    VWindow::PaintToolboxWindow(window->GetToolboxWindow(), whole, nullptr);
    win32::DeleteDC(whole);
  }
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

struct VAreaCommand::Impl {
  void* const* parameters = nullptr;
  QzAreaCommandEvent* command = nullptr;
  QzAreaCommandRect* rect = nullptr;
  VAreaEvent event;
  sWORD bounds[4] = {0, 0, 0, 0};
  sLONG cell = 0;
  // Its drag reference stays 0: the form hands the drag's text, not a drag of the host's.
  uBYTE dragRecord[kAreaDragRecordSize] = {};
  VAreaRecord area;
};

VAreaCommand::VAreaCommand(void* const parameters[7]) : fImpl(std::make_unique<Impl>()) {
  Impl& m = *fImpl;
  m.parameters = parameters;
  auto* command = parameters ? static_cast<QzAreaCommandEvent*>(parameters[0]) : nullptr;
  auto* rect = parameters ? static_cast<QzAreaCommandRect*>(parameters[1]) : nullptr;
  auto* reference = parameters ? static_cast<int32_t*>(parameters[3]) : nullptr;
  if (!command || !rect || !reference) return;
  m.command = command;
  m.rect = rect;
  m.event.what = EventOf(command->what);
  m.event.message = command->message;
  m.event.when = command->when;
  m.event.v = command->v;
  m.event.h = command->h;
  m.event.modifiers = command->modifiers;
  m.bounds[0] = rect->top, m.bounds[1] = rect->left, m.bounds[2] = rect->bottom, m.bounds[3] = rect->right;
  m.cell = *reference;
  m.area.event = &m.event;
  m.area.bounds = m.bounds;
  m.area.name = static_cast<const uBYTE*>(parameters[2]);
  m.area.reference = &m.cell;
  // The form's drag block is smaller than the record a view reads: the view gets a record made
  // from it. No other event of the view reads the seventh parameter.
  if (IsDragEvent(command->what) && parameters[6]) {
    const auto* drag = static_cast<const QzAreaCommandDrag*>(parameters[6]);
    std::memcpy(m.dragRecord + kAreaDragPointV, &drag->v, 2);
    std::memcpy(m.dragRecord + kAreaDragPointH, &drag->h, 2);
    m.area.messageData = m.dragRecord;
    if (drag->text && drag->length > 0) m.area.dragText = drag->text, m.area.dragTextLength = drag->length;
  }
}

VAreaCommand::~VAreaCommand() = default;

bool VAreaCommand::IsValid() const { return fImpl->command != nullptr; }
uWORD VAreaCommand::GetWhat() const { return fImpl->event.what; }
VAreaRecord& VAreaCommand::GetRecord() { return fImpl->area; }

VWindow* VAreaCommand::NewStandInWindow() const {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, false);
  // Its pixels go into the form's offscreen: it has no window on the screen.
  vuzorere::ForgoHostWindow(window->GetToolboxWindow());
  window->SetPosition(0, 0, 0);
  const sLONG right = fImpl->rect ? fImpl->rect->right : 1, bottom = fImpl->rect ? fImpl->rect->bottom : 1;
  window->SetSize(std::max<sLONG>(right, 1), std::max<sLONG>(bottom, 1), 0);
  return window;
}

void VAreaCommand::Deliver(VWindow* window, VPlugIn* view) {
  Impl& m = *fImpl;
  if (!m.command || !window || !view) return;
  {
    StWindowPort port(window);
    const auto* offscreen = static_cast<const QzAreaCommandOffscreen*>(m.parameters[6]);
    if (m.command->what == QZ_AREA_CMD_DRAW && offscreen && offscreen->pixels)
      DrawInto(window, view, m.area, *offscreen);
    else
      view->HandleAreaEvent(m.area);
  }
  m.command->message = m.event.message;
  m.command->when = m.event.when;
  m.command->modifiers = m.event.modifiers;
}

void VAreaCommand::AnswerNotHandled() {
  if (fImpl->command) fImpl->command->message = kAreaNotHandled;
}

void VPlugInAreaHost::RegisterClass(const std::string& name, Factory factory) { Classes()[name] = factory; }

void VPlugInAreaHost::UnregisterClass(const std::string& name) { Classes().erase(name); }

VPlugIn* VPlugInAreaHost::MakeView(const std::string& name, VAreaRecord& area, VWindow* window) {
  return MakeWith(FactoryOf(name), area, window);
}

VPlugIn* VPlugInAreaHost::FindView(sLONG reference) {
  const auto it = Areas().find(reference);
  return it == Areas().end() ? nullptr : it->second.view;
}

sLONG VPlugInAreaHost::CountViews() { return sLONG(Areas().size()); }

void VPlugInAreaHost::HandleAreaCommand(void* const parameters[7]) {
  VAreaCommand command(parameters);
  if (!command.IsValid()) return;
  auto* reference = static_cast<int32_t*>(parameters[3]);
  auto found = Areas().find(*reference);
  if (found == Areas().end()) {
    const Factory factory =
        command.GetWhat() == QZ_AREA_CMD_INIT ? FactoryOf(NameOf(static_cast<const uint8_t*>(parameters[2]))) : nullptr;
    if (!factory) {
      command.AnswerNotHandled();
      return;
    }
    HostedArea hosted;
    hosted.window = command.NewStandInWindow();
    hosted.view = MakeWith(factory, command.GetRecord(), hosted.window);
    if (!hosted.view) {
      delete hosted.window;
      command.AnswerNotHandled();
      return;
    }
    hosted.window->SetVisible(true);
    // The host's number of the area, kept in its variable; never an address.
    *reference = ++gNextReference;
    found = Areas().emplace(*reference, hosted).first;
  }
  HostedArea& hosted = found->second;
  command.Deliver(hosted.window, hosted.view);
  if (command.GetWhat() == kAreaDeinit && hosted.view->IsDeinitDone()) {
    delete hosted.view;
    delete hosted.window;
    Areas().erase(found);
  }
}

}  // namespace oldbox
