#include "platform/vuzorere/Windows.h"

#include <algorithm>

namespace vuzorere {

namespace {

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
  if (visible) ShowWindow(window);
  return window;
}

void DisposeWindow(WindowPtr window) {
  if (!window) return;
  Unlink(window);
  delete window;  // the port closes with it
}

void ShowWindow(WindowPtr window) {
  if (!window) return;
  window->visible = window->native.visible = true;
  InvalidateNative(&window->native, nullptr);
}

void HideWindow(WindowPtr window) {
  if (!window) return;
  window->visible = window->native.visible = false;
}

void SizeWindow(WindowPtr window, int16_t width, int16_t height, bool update) {
  if (!window) return;
  window->native.width = std::max<int32_t>(width, 0);
  window->native.height = std::max<int32_t>(height, 0);
  window->port.portRect = QDRect{0, 0, height, width};
  if (update) InvalidateNative(&window->native, nullptr);
}

void MoveWindow(WindowPtr window, int16_t h, int16_t v, bool front) {
  if (!window) return;
  window->native.x = h;
  window->native.y = v;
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
  if (!r.IsEmpty()) window->update = Union(window->update, r);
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

WindowPtr WindowOfNative(const NativeWindow* native) {
  for (WindowPtr w = Front(); w; w = w->nextWindow)
    if (&w->native == native) return w;
  return nullptr;
}

}  // namespace vuzorere
