#include "platform/vuzorere/Windows.h"

#include <algorithm>
#include <map>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/vuzorere/Events.h"
#include "platform/winsys/WindowServerKeys.h"

namespace vuzorere {

namespace {

uint32_t Ticks() { return uint32_t(uint64_t(nexa::VSystem::GetTickCount()) * 6 / 100); }

// The toolkit's content view of a toolbox window: it paints the window through its paint
// procedure and turns the window server's events into the layer's event records.
class VToolboxContentView : public nexa::VContentView {
 public:
  explicit VToolboxContentView(WindowRecord* record) : fRecord(record) {}
  void Forget() { fRecord = nullptr; }

  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override {
    if (!fRecord || !fRecord->paint) {
      nexa::VContentView::DoDraw(gc, updateRect);
      return;
    }
    nexa::VDrawSurface* surface = gc->BeginUsingParentContext();
    fPainting = true;
    if (surface) {
      if (win32::HDC dc = win32::CreateSurfaceDC(surface)) {
        const QDRect asked{int16_t(updateRect.GetY()), int16_t(updateRect.GetX()),
                           int16_t(updateRect.GetY() + updateRect.GetHeight()),
                           int16_t(updateRect.GetX() + updateRect.GetWidth())};
        const QDRect area = BeginUpdate(fRecord, asked);
        fRecord->paint(fRecord, dc, area);
        EndUpdate(fRecord);
        win32::DeleteDC(dc);
      }
    }
    fPainting = false;
    gc->EndUsingParentContext(surface);
  }
  bool IsPainting() const { return fPainting; }
  bool DoMouseDown(const nexa::VPoint& pos, nexa::VMouseEvent* event) override {
    return Post(mouseDown, pos, event, uintptr_t(event ? event->GetClickCount() : 1), true);
  }
  bool DoMouseUp(const nexa::VPoint& pos, nexa::VMouseEvent* event) override {
    return Post(mouseUp, pos, event, uintptr_t(event ? event->GetClickCount() : 1), false);
  }
  bool DoMouseMoved(const nexa::VPoint& pos, nexa::VMouseEvent* event) override {
    return Post(nullEvent, pos, event, 0, false);
  }
  bool DoMouseWheel(nexa::VMouseEvent* event) override {
    if (!event) return false;
    return Post(wheelEvt, event->GetPosition(), event, uintptr_t(intptr_t(event->GetWheelDeltaY())), false);
  }
  bool DoKeyDown(nexa::VKeyEvent* event) override {
    if (!fRecord || !event) return false;
    const nexa::VString& text = event->GetText();
    uint32_t character = text.GetLength() > 0 ? text[0] : 0;
    int16_t code = ToolboxKeyCode(event->GetKeyCode());
    // The window servers type no text for a letter with Control: it comes as its control
    // character, as the toolbox keyboard gives it, so that frames see the letter with command.
    // With Alt as well it stays no character: the line editors would type the letter.
    const uint32_t key = event->GetKeyCode();
    const nexa::uLONG modifiers = event->GetModifiers();
    if (!character && code == 0 && (modifiers & nexa::kWSModControl) && !(modifiers & nexa::kWSModAlt) &&
        key >= nexa::kKeyA && key < nexa::kKeyA + 26)
      character = key - nexa::kKeyA + 1;
    EventRecord e;
    e.what = keyDown;
    e.message = uintptr_t(character) << 16 | uintptr_t(uint8_t(code)) << 8 | (character & 0xFF);
    e.when = Ticks();
    e.modifiers = ToolboxModifiers(event->GetModifiers(), false);
    e.window = fRecord;
    PostEvent(e);
    return true;
  }
  void DoFocusChanged(bool focused) override {
    if (!fRecord) return;
    EventRecord e;
    e.what = activateEvt;
    e.message = reinterpret_cast<uintptr_t>(fRecord);
    e.when = Ticks();
    e.modifiers = focused ? activeFlag : 0;
    e.window = fRecord;
    PostEvent(e);
  }

 private:
  bool Post(int16_t what, const nexa::VPoint& pos, nexa::VMouseEvent* event, uintptr_t message, bool down) {
    if (!fRecord) return false;
    EventRecord e;
    e.what = what;
    e.message = message;
    e.when = Ticks();
    e.whereH = int16_t(fRecord->native.x + int32_t(pos.GetX()));
    e.whereV = int16_t(fRecord->native.y + int32_t(pos.GetY()));
    e.modifiers = ToolboxModifiers(event ? event->GetModifiers() : 0, down);
    e.window = fRecord;
    PostEvent(e);
    return true;
  }
  WindowRecord* fRecord;
  bool fPainting = false;
};

struct HostWindow {
  nexa::VWindow window;
  nexa::VRefPtr<VToolboxContentView> content;
};

std::map<const WindowRecord*, HostWindow>& Hosts() {
  static auto* hosts = new std::map<const WindowRecord*, HostWindow>;
  return *hosts;
}

HostWindow* HostOf(const WindowRecord* window) {
  auto it = Hosts().find(window);
  return it == Hosts().end() ? nullptr : &it->second;
}

nexa::EWindowKind HostKindOf(int16_t procID) {
  switch (procID) {
    case 0:
    case 4:
    case 8:
    case 12:
    case 720: return nexa::EWindowKind::Document;
    case 5: return nexa::EWindowKind::Dialog;
    default: return nexa::EWindowKind::Popup;
  }
}

void PlaceHost(WindowRecord* window) {
  if (HostWindow* host = HostOf(window))
    host->window.SetBounds(nexa::VRect(window->native.x, window->native.y, std::max(window->native.width, 1),
                                       std::max(window->native.height, 1)));
}

void MakeHost(WindowRecord* window) {
  if (!nexa::GetWindowServer()) return;
  const nexa::VRect bounds(window->native.x, window->native.y, std::max(window->native.width, 1),
                           std::max(window->native.height, 1));
  nexa::VString title;
  for (char16_t c : window->native.text) title.AppendUniChar(c);
  nexa::VWindow host = nexa::VWindow::Create(HostKindOf(window->procID), bounds, title);
  if (host.IsNull()) return;
  HostWindow entry;
  entry.window = host;
  entry.content = nexa::VRefPtr<VToolboxContentView>::Adopt(new VToolboxContentView(window));
  host.AttachContentView(entry.content.Get());
  // The owner decides: closed under it, its window would be left without the host it draws on.
  host.SetCloseHandler([window](nexa::VWindow& closed) {
    if (!window->closeRequest || !window->closeRequest(window)) closed.Close();
  });
  window->hostWindow = host.GetNativeWindow();
  Hosts()[window] = entry;
}

WindowPtr& Front() {
  static WindowPtr front = nullptr;
  return front;
}

void Unlink(WindowPtr window) {
  for (WindowPtr* at = &Front(); *at; at = &(*at)->nextWindow) {
    if (*at == window) {
      *at = window->nextWindow;
      window->nextWindow = nullptr;
      return;
    }
  }
}

QDRect ClientRect(const NativeWindow& w) {
  return QDRect{0, 0, int16_t(std::clamp(w.height, 0, 32767)), int16_t(std::clamp(w.width, 0, 32767))};
}

QDRect Union(const QDRect& a, const QDRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

WindowPtr NewWindow(void*, const QDRect& bounds, const uint8_t* title, bool visible, int16_t procID, WindowPtr,
                    bool goAwayFlag, void* refCon) {
  auto* window = new WindowRecord;
  window->procID = procID;
  window->goAwayFlag = goAwayFlag;
  // Zoom boxes come with definition codes 8 and 12.
  window->zoomFlag = procID == 8 || procID == 12;
  window->refCon = refCon;
  window->native.x = bounds.left;
  window->native.y = bounds.top;
  window->native.width = bounds.Width();
  window->native.height = bounds.Height();
  window->native.resizableStyle = procID == 0 || procID == 8 || procID == 720;
  if (title)
    for (int i = 1; i <= title[0]; ++i) window->native.text.push_back(char16_t(title[i]));
  window->port.portRect = QDRect{0, 0, int16_t(bounds.Height()), int16_t(bounds.Width())};
  OpenPort(&window->port);
  window->nextWindow = Front();
  Front() = window;
  MakeHost(window);
  if (visible) ShowWindow(window);
  return window;
}

void ForgoHostWindow(WindowPtr window) {
  HostWindow* host = window ? HostOf(window) : nullptr;
  if (!host) return;
  host->content->Forget();
  host->window.Close();
  Hosts().erase(window);
  window->hostWindow = 0;
}

void DisposeWindow(WindowPtr window) {
  if (!window) return;
  Unlink(window);
  if (HostWindow* host = HostOf(window)) {
    host->content->Forget();
    host->window.Close();
    Hosts().erase(window);
  }
  FlushWindowEvents(window);
  delete window;  // the port closes with it
}

void ShowWindow(WindowPtr window) {
  if (!window) return;
  window->visible = window->native.visible = true;
  InvalidateNative(&window->native, nullptr);
  if (HostWindow* host = HostOf(window)) host->window.Show();
}

void HideWindow(WindowPtr window) {
  if (!window) return;
  window->visible = window->native.visible = false;
  if (HostWindow* host = HostOf(window)) host->window.Hide();
}

void SizeWindow(WindowPtr window, int16_t width, int16_t height, bool update) {
  if (!window) return;
  window->native.width = std::max<int32_t>(width, 0);
  window->native.height = std::max<int32_t>(height, 0);
  window->port.portRect = QDRect{0, 0, height, width};
  PlaceHost(window);
  if (update) InvalidateNative(&window->native, nullptr);
}

void MoveWindow(WindowPtr window, int16_t h, int16_t v, bool front) {
  if (!window) return;
  window->native.x = h;
  window->native.y = v;
  PlaceHost(window);
  if (front && Front() != window) {
    Unlink(window);
    window->nextWindow = Front();
    Front() = window;
  }
}

NativeWindow* GetNativeWindow(WindowPtr window) { return window ? &window->native : nullptr; }

WindowPtr FrontWindow() {
  for (WindowPtr w = Front(); w; w = w->nextWindow)
    if (w->visible) return w;
  return nullptr;
}

int16_t FindWindow(int16_t h, int16_t v, WindowPtr* outWindow) {
  for (WindowPtr w = Front(); w; w = w->nextWindow) {
    if (!w->visible) continue;
    const NativeWindow& n = w->native;
    if (h < n.x || v < n.y || h >= n.x + n.width || v >= n.y + n.height) continue;
    if (outWindow) *outWindow = w;
    if (n.resizableStyle && h >= n.x + n.width - 16 && v >= n.y + n.height - 16) return inGrow;
    return inContent;
  }
  if (outWindow) *outWindow = nullptr;
  return inDesk;
}

void GlobalToLocal(int16_t& h, int16_t& v) {
  GrafPtr port = nullptr;
  GetPort(&port);
  for (WindowPtr w = Front(); w; w = w->nextWindow)
    if (&w->port == port) {
      h = int16_t(h - w->native.x);
      v = int16_t(v - w->native.y);
      return;
    }
}

void LocalToGlobal(int16_t& h, int16_t& v) {
  GrafPtr port = nullptr;
  GetPort(&port);
  for (WindowPtr w = Front(); w; w = w->nextWindow)
    if (&w->port == port) {
      h = int16_t(h + w->native.x);
      v = int16_t(v + w->native.y);
      return;
    }
}

void HiliteWindow(WindowPtr window, bool on) {
  if (window) window->hilited = on;
}

void InvalidateNative(NativeWindow* window, const QDRect* rect) {
  if (!window) return;
  const QDRect all = ClientRect(*window);
  QDRect r = rect ? *rect : all;
  r = QDRect{std::max(r.top, all.top), std::max(r.left, all.left), std::min(r.bottom, all.bottom),
             std::min(r.right, all.right)};
  if (r.IsEmpty()) return;
  window->update = Union(window->update, r);
  if (WindowPtr record = WindowOfNative(window))
    if (HostWindow* host = HostOf(record)) host->window.InvalidateRegion(nexa::VRegion(nexa::VRect(r.left, r.top, r.Width(), r.Height())));
}

void ValidateNative(NativeWindow* window, const QDRect* rect) {
  if (!window) return;
  // One rectangle can only lose what it covers whole.
  if (!rect) {
    window->update = QDRect{};
    return;
  }
  const QDRect& u = window->update;
  if (rect->top <= u.top && rect->left <= u.left && rect->bottom >= u.bottom && rect->right >= u.right)
    window->update = QDRect{};
}

QDRect BeginUpdate(WindowPtr window, const QDRect& asked) {
  return window ? Union(window->native.update, asked) : asked;
}

void EndUpdate(WindowPtr window) {
  if (window) window->native.update = QDRect{};
}

void SetNativeWindowText(NativeWindow* window, const std::u16string& text) {
  if (!window) return;
  window->text = text;
  WindowPtr record = WindowOfNative(window);
  HostWindow* host = record ? HostOf(record) : nullptr;
  if (!host) return;
  nexa::VString title;
  for (char16_t c : text) title.AppendUniChar(c);
  host->window.SetTitle(title);
}

void ShowNativeWindowTip(NativeWindow* window, const std::u16string& text, const QDRect& area, int32_t x, int32_t y) {
  if (!window) return;
  window->tip = text;
  window->tipX = x, window->tipY = y;
  WindowPtr record = WindowOfNative(window);
  HostWindow* host = record ? HostOf(record) : nullptr;
  if (!host || text.empty()) return;
  nexa::VString tip;
  for (char16_t c : text) tip.AppendUniChar(c);
  nexa::VToolTipsManager::CreateTip(host->window, tip, nexa::VRect(area.left, area.top, area.Width(), area.Height()),
                                    false, x, y);
}

void SetNativeCompositionSpot(NativeWindow* window, int32_t x, int32_t y) {
  WindowPtr record = WindowOfNative(window);
  HostWindow* host = record ? HostOf(record) : nullptr;
  if (nexa::IWindowServer* server = nexa::GetWindowServer(); server && host)
    server->SetTextInputSpot(host->window.GetNativeWindow(), x, y);
}

void EndNativeComposition(NativeWindow* window, bool keep) {
  WindowPtr record = WindowOfNative(window);
  HostWindow* host = record ? HostOf(record) : nullptr;
  if (nexa::IWindowServer* server = nexa::GetWindowServer(); server && host)
    server->EndComposition(host->window.GetNativeWindow(), keep);
}

void UpdateNativeWindow(NativeWindow* window) {
  WindowPtr record = WindowOfNative(window);
  HostWindow* host = record ? HostOf(record) : nullptr;
  if (!host || host->content->IsPainting() || !record->visible) return;
  host->window.Update();
}

bool PumpWindowEvents(int32_t timeoutMs) {
  if (!nexa::GetWindowServer()) return false;
  const bool handled = nexa::VApplication::ProcessWindowEvents(timeoutMs);
  // The window manager may have moved or sized a window: the records follow it.
  for (auto& [record, host] : Hosts()) {
    if (host.window.IsNull()) continue;
    const nexa::VRect bounds = host.window.GetBounds();
    auto* w = const_cast<WindowRecord*>(record);
    w->native.x = int32_t(bounds.GetX());
    w->native.y = int32_t(bounds.GetY());
    w->native.width = int32_t(bounds.GetWidth());
    w->native.height = int32_t(bounds.GetHeight());
    w->port.portRect = QDRect{0, 0, int16_t(w->native.height), int16_t(w->native.width)};
  }
  return handled;
}

WindowPtr WindowOfNative(const NativeWindow* native) {
  for (WindowPtr w = Front(); w; w = w->nextWindow)
    if (&w->native == native) return w;
  return nullptr;
}

}  // namespace vuzorere
