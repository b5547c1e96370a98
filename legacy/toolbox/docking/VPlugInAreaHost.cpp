#include "legacy/toolbox/docking/VPlugInAreaHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

// A view and the window that stands for the form's; the input method's text shown in one of its
// text frames, from start, length units long.
struct HostedArea {
  VWindow* window = nullptr;
  VPlugIn* view = nullptr;
  std::function<void()> redraw;  // empty: through the host's bridge
  VFrameTextEdit* composing = nullptr;
  sLONG composedStart = 0, composedLength = 0, selectedLength = 0, composedSteps = 0;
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
UniChar gKeyCharacter = 0;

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

VPlugIn* MakeWith(const VPlugInAreaHost::ViewMaker& make, VAreaRecord& area, VWindow* window) {
  if (!make) return nullptr;
  StWindowPort port(window);
  return make(area);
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

// UTF-8 as UTF-16; each character's first unit index in `starts` (one more for the end).
std::u16string Utf16Of(const char* text, sLONG length, std::vector<sLONG>& starts) {
  nexa::VString decoded;
  if (text && length > 0) decoded.FromUTF8(std::string_view(text, size_t(length)));
  std::u16string out(decoded.View());
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] < 0xDC00 || out[i] > 0xDFFF) starts.push_back(sLONG(i));
  starts.push_back(sLONG(out.size()));
  return out;
}

// The provisional text goes, from the text and its undo; the selection is the one the
// composition started from.
void EndComposition(HostedArea& hosted) {
  VFrameTextEdit* text = hosted.composing;
  if (!text) return;
  hosted.composing = nullptr;
  // Each change was one step of the text's undo: undone, they leave no provisional text in it.
  for (; hosted.composedSteps > 0; --hosted.composedSteps) text->Undo();
  text->SetSelection(hosted.composedStart, hosted.composedStart + hosted.selectedLength);
  hosted.composedLength = 0;
}

// What an input method composes shows in the focused text frame as provisional text before the
// selection, replaced at each change and taken out when the composition ends, the selection as it
// was: the composed result then comes as keys, and replaces the selection as typing does.
bool Compose(HostedArea& hosted, const QzAreaCommandComposition* block) {
  VFocusMgr* focus = hosted.view->GetFocusManager();
  auto* text = dynamic_cast<VFrameTextEdit*>(focus ? focus->GetFocus() : nullptr);
  if (hosted.composing != text) EndComposition(hosted);
  if (!text || !block) return false;
  std::vector<sLONG> starts;
  const std::u16string composed = Utf16Of(block->text, block->length, starts);
  if (composed.empty()) {
    EndComposition(hosted);
    return true;
  }
  if (!hosted.composing) {
    sLONG start = 0, end = 0;
    text->GetSelection(start, end);
    hosted.composing = text;
    hosted.composedStart = std::min(start, end);
    hosted.selectedLength = std::abs(end - start);
    hosted.composedLength = hosted.composedSteps = 0;
  }
  text->SetSelection(hosted.composedStart, hosted.composedStart + hosted.composedLength);
  text->SetText(composed, true);
  ++hosted.composedSteps;
  hosted.composedLength = sLONG(composed.size());
  const sLONG caret = std::clamp<sLONG>(block->caret, 0, sLONG(starts.size()) - 1);
  text->SetSelection(hosted.composedStart + starts[size_t(caret)], hosted.composedStart + starts[size_t(caret)]);
  return true;
}

// What the view made invalid in the window that stands for the form's reaches the form: the host
// draws the area again, and the window's own record of it is cleared.
void ForwardInvalidation(const HostedArea& hosted, sLONG reference) {
  vuzorere::NativeWindow& native = hosted.window->GetToolboxWindow()->native;
  const vuzorere::QDRect invalid = native.update;
  if (invalid.IsEmpty()) return;
  vuzorere::ValidateNative(&native, nullptr);
  if (hosted.redraw) {
    hosted.redraw();
    return;
  }
  const VRect rect(invalid.left, invalid.top, invalid.right - invalid.left, invalid.bottom - invalid.top);
  VAreaHostBridge::RedrawArea(reference, 0, &rect);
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
    // The record starts with the drag's reference: the toolbox's drag scrap asks the host by it.
    std::memcpy(m.dragRecord, &drag->dragReference, 4);
    std::memcpy(m.dragRecord + kAreaDragPointV, &drag->v, 2);
    std::memcpy(m.dragRecord + kAreaDragPointH, &drag->h, 2);
    m.area.messageData = m.dragRecord;
    if (drag->text && drag->length > 0) m.area.dragText = drag->text, m.area.dragTextLength = drag->length;
  }
}

VAreaCommand::~VAreaCommand() = default;

bool VAreaCommand::IsValid() const { return fImpl->command != nullptr; }
void VAreaCommand::SetReference(sLONG reference) {
  fImpl->cell = reference;
  *static_cast<int32_t*>(fImpl->parameters[3]) = reference;
}
uWORD VAreaCommand::GetWhat() const { return fImpl->event.what; }
VAreaRecord& VAreaCommand::GetRecord() { return fImpl->area; }

VWindow* VAreaCommand::NewStandInWindow() const {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, false);
  // Its pixels go into the form's offscreen: it has no window on the screen.
  vuzorere::ForgoHostWindow(window->GetToolboxWindow());
  window->SetPosition(0, 0, 0);
  FitStandInWindow(window);
  return window;
}

bool VAreaCommand::FitStandInWindow(VWindow* window) const {
  const sLONG right = fImpl->rect ? fImpl->rect->right : 1, bottom = fImpl->rect ? fImpl->rect->bottom : 1;
  const sLONG width = std::max<sLONG>(right, 1), height = std::max<sLONG>(bottom, 1);
  if (width == window->GetWidth() && height == window->GetHeight()) return false;
  window->SetSize(width, height, 0);
  return true;
}

void VAreaCommand::Deliver(VWindow* window, VPlugIn* view) {
  Impl& m = *fImpl;
  if (!m.command || !window || !view) return;
  // The form's key carries a character beyond a byte whole, which the record's byte cannot.
  const bool key = m.command->what == QZ_AREA_CMD_KEY_DOWN || m.command->what == kAreaAutoKey;
  const uint32_t message = m.command->message;
  const UniChar before = gKeyCharacter;
  gKeyCharacter = key && message >= 0x100 && message < 0x10000 ? UniChar(message) : 0;
  {
    StWindowPort port(window);
    const auto* offscreen = static_cast<const QzAreaCommandOffscreen*>(m.parameters[6]);
    if (m.command->what == QZ_AREA_CMD_DRAW && offscreen && offscreen->pixels)
      DrawInto(window, view, m.area, *offscreen);
    else
      view->HandleAreaEvent(m.area);
  }
  gKeyCharacter = before;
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
  const Factory factory = FactoryOf(name);
  return factory ? MakeWith(factory, area, window) : nullptr;
}

UniChar VPlugInAreaHost::GetKeyCharacter() { return gKeyCharacter; }

VPlugIn* VPlugInAreaHost::FindView(sLONG reference) {
  const auto it = Areas().find(reference);
  return it == Areas().end() ? nullptr : it->second.view;
}

sLONG VPlugInAreaHost::CountViews() { return sLONG(Areas().size()); }

void VPlugInAreaHost::HandleAreaCommand(void* const parameters[7]) {
  const uWORD what = parameters && parameters[0] ? static_cast<const QzAreaCommandEvent*>(parameters[0])->what : 0;
  const Factory factory = what == QZ_AREA_CMD_INIT ? FactoryOf(NameOf(static_cast<const uint8_t*>(parameters[2]))) : nullptr;
  HandleAreaCommand(parameters, factory ? ViewMaker(factory) : ViewMaker());
}

void VPlugInAreaHost::HandleAreaCommand(void* const parameters[7], const ViewMaker& make,
                                        const std::function<void()>& redraw, const WindowOrigin& origin) {
  VAreaCommand command(parameters);
  if (!command.IsValid()) return;
  auto* reference = static_cast<int32_t*>(parameters[3]);
  // The host's window may have moved since the last event.
  const auto follow = [&origin](VWindow* window) {
    if (!origin) return;
    sLONG x = 0, y = 0;
    origin(x, y);
    if (x != window->GetX() || y != window->GetY()) window->SetPosition(x, y, 0);
  };
  auto found = Areas().find(*reference);
  if (found == Areas().end()) {
    if (command.GetWhat() != QZ_AREA_CMD_INIT || !make) {
      command.AnswerNotHandled();
      return;
    }
    HostedArea hosted;
    hosted.redraw = redraw;
    hosted.window = command.NewStandInWindow();
    follow(hosted.window);
    // The host's number of the area, kept in its variable (never an address), is the cell's
    // before the view is made: the view names its area by it in its requests to the host.
    const sLONG number = ++gNextReference;
    command.SetReference(number);
    hosted.view = MakeWith(make, command.GetRecord(), hosted.window);
    if (!hosted.view) {
      delete hosted.window;
      *reference = 0;
      command.AnswerNotHandled();
      return;
    }
    hosted.window->SetVisible(true);
    found = Areas().emplace(number, hosted).first;
  }
  const sLONG number = found->first;
  HostedArea& hosted = found->second;
  follow(hosted.window);
  // The view draws within its window: one left at the area's first size would cut it off. A
  // window sized makes its one child, the view, fill it: the view goes back to its area.
  if (command.FitStandInWindow(hosted.window)) hosted.view->FollowBounds(command.GetRecord().bounds);
  if (command.GetWhat() == QZ_AREA_CMD_COMPOSITION) {
    // The toolbox has no area event of its own for it: the host shows it in the view's text.
    StWindowPort port(hosted.window);
    if (!Compose(hosted, static_cast<const QzAreaCommandComposition*>(parameters[6]))) {
      command.AnswerNotHandled();
      return;
    }
    // The text frame draws in a window of its own inside the view's: the area is drawn again.
    vuzorere::ValidateNative(&hosted.window->GetToolboxWindow()->native, nullptr);
    if (hosted.redraw) hosted.redraw();
    else VAreaHostBridge::RedrawArea(number, 0, nullptr);
    return;
  }
  // Keys and clicks act on the text itself: a composition under way ends first.
  const uWORD what = command.GetWhat();
  if (hosted.composing && what != QZ_AREA_CMD_IDLE && what != QZ_AREA_CMD_DRAW && what != kAreaCursor) {
    StWindowPort port(hosted.window);
    EndComposition(hosted);
  }
  command.Deliver(hosted.window, hosted.view);
  if (what == kAreaDeinit && hosted.view->IsDeinitDone()) {
    delete hosted.view;
    delete hosted.window;
    Areas().erase(found);
    return;
  }
  if (what == QZ_AREA_CMD_DRAW)
    vuzorere::ValidateNative(&hosted.window->GetToolboxWindow()->native, nullptr);
  else
    ForwardInvalidation(hosted, number);
}

}  // namespace oldbox
