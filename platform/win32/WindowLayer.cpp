#include "platform/win32/WindowLayer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"

namespace win32 {

namespace {

struct LayerClass {
  std::u16string name;
  WNDCLASSW wc;
};

struct LayerWindow {
  LayerClass* cls = nullptr;
  WNDPROC proc = nullptr;
  LayerWindow* parent = nullptr;
  std::vector<LayerWindow*> children;
  DWORD style = 0, exStyle = 0;
  RECT rect;  // in the parent's client coordinates (top-level: the screen)
  intptr_t userData = 0;
  std::vector<uint8_t> extra;
  SCROLLINFO bars[2];
  bool barShown[2] = {false, false};
  bool hasRegion = false;
  RECT region;
  RECT update;
  bool hasUpdate = false;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  bool destroying = false;
  uint32_t id = 0;
};

struct LayerTimer {
  LayerWindow* window;
  uintptr_t id;
  UINT elapse;
  nexa::uLONG8 due;
  bool posted = false;
};

struct LayerState {
  std::vector<std::unique_ptr<LayerClass>> classes;
  std::vector<LayerWindow*> windows;
  std::deque<MSG> queue;
  PostHook hook = nullptr;
  void* hookData = nullptr;
  LayerWindow* focus = nullptr;
  LayerWindow* active = nullptr;
  LayerWindow* capture = nullptr;
  CaretState caret;
  std::vector<LayerTimer> timers;
  BYTE keys[256] = {};
  KeyStateSource keySource = nullptr;
  // The source's keys as they were for the message being dispatched (the serial it was read in,
  // 0 for none): one query of the source per message however often its handler asks.
  BYTE sourceKeys[256] = {};
  unsigned sourceKeysSerial = 0;
  unsigned dispatchSerial = 0;
  int dispatchDepth = 0;
  DWORD messageTime = 0;
  POINT messagePos;
  HCURSOR cursor = nullptr;
};

LayerState& Layer() {
  static LayerState* state = new LayerState;  // lives as long as the program: windows may outlive statics
  return *state;
}

std::u16string_view LayerName(const WCHAR* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

LayerWindow* FindLayerWindow(HWND handle) {
  if (!handle) return nullptr;
  auto& all = Layer().windows;
  LayerWindow* w = static_cast<LayerWindow*>(handle);
  if (std::find(all.begin(), all.end(), w) == all.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return w;
}

LayerClass* FindLayerClass(std::u16string_view name) {
  for (auto& c : Layer().classes)
    if (c->name == name) return c.get();
  return nullptr;
}

// The window's client origin on the screen.
POINT LayerScreenOrigin(const LayerWindow* w) {
  POINT p;
  for (; w; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

void DropLayerTimers(LayerWindow* w) {
  auto& t = Layer().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [w](const LayerTimer& x) { return x.window == w; }), t.end());
}

void UnlinkLayerWindow(LayerWindow* w) {
  LayerState& s = Layer();
  if (s.focus == w) s.focus = nullptr;
  if (s.active == w) s.active = nullptr;
  if (s.capture == w) s.capture = nullptr;
  if (s.caret.window == w) s.caret = CaretState();
  DropLayerTimers(w);
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [w](const MSG& m) { return m.hwnd == w; }),
                s.queue.end());
  if (w->parent) {
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
  }
  s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), w), s.windows.end());
}

}  // namespace

HINSTANCE GetModuleHandleA(const char*) {
  static char module;
  return &module;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FindLayerClass(LayerName(wc->lpszClassName))) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<LayerClass>();
  c->name = std::u16string(LayerName(wc->lpszClassName));
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;  // the copy of the name is ours
  Layer().classes.push_back(std::move(c));
  return ATOM(0xC000 + Layer().classes.size());
}

BOOL UnregisterClassW(const WCHAR* className, HINSTANCE) {
  auto& all = Layer().classes;
  for (auto it = all.begin(); it != all.end(); ++it)
    if ((*it)->name == LayerName(className)) {
      for (LayerWindow* w : Layer().windows)
        if (w->cls == it->get()) return 0;  // still in use
      all.erase(it);
      return 1;
    }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return 0;
}

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU_ menu, HINSTANCE instance, void* param) {
  LayerClass* cls = FindLayerClass(LayerName(className));
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  LayerWindow* p = nullptr;
  if (parent && !(p = FindLayerWindow(parent))) return nullptr;
  auto* w = new LayerWindow;
  static uint32_t lastId = 0;
  w->id = ++lastId ? lastId : ++lastId;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->parent = p;
  w->style = style;
  w->exStyle = exStyle;
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->extra.assign(size_t(std::max(cls->wc.cbWndExtra, 0)), 0);
  Layer().windows.push_back(w);
  if (p) p->children.push_back(w);
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  cs.style = LONG(style);
  cs.lpszName = name;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessageW(w, WM_NCCREATE, 0, LPARAM(&cs)) || SendMessageW(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || w->destroying) return 0;
  w->destroying = true;
  SendMessageW(w, WM_DESTROY, 0, 0);
  while (!w->children.empty()) {
    LayerWindow* child = w->children.back();
    if (!DestroyWindow(child)) UnlinkLayerWindow(child);
  }
  SendMessageW(w, WM_NCDESTROY, 0, 0);
  UnlinkLayerWindow(w);
  delete w;
  return 1;
}

BOOL IsWindow(HWND window) {
  auto& all = Layer().windows;
  return window && std::find(all.begin(), all.end(), static_cast<LayerWindow*>(window)) != all.end();
}

HWND GetParent(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  return w ? w->parent : nullptr;
}

BOOL IsChild(HWND parent, HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w == parent) return 1;
  return 0;
}

intptr_t GetWindowLongPtrA(HWND handle, int index) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return intptr_t(w->proc);
    default: break;
  }
  if (index < 0 || size_t(index) + sizeof(intptr_t) > w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  intptr_t v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

intptr_t SetWindowLongPtrA(HWND handle, int index, intptr_t value) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_STYLE: old = intptr_t(w->style); w->style = DWORD(value); return old;
    case GWL_EXSTYLE: old = intptr_t(w->exStyle); w->exStyle = DWORD(value); return old;
    case GWLP_USERDATA: old = w->userData; w->userData = value; return old;
    case GWLP_WNDPROC: old = intptr_t(w->proc); w->proc = reinterpret_cast<WNDPROC>(value); return old;
    default: break;
  }
  if (index < 0 || size_t(index) + sizeof(intptr_t) > w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

LONG GetWindowLongA(HWND handle, int index) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  if (index < 0) return LONG(GetWindowLongPtrA(handle, index));
  if (size_t(index) + 4 > w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG v;
  std::memcpy(&v, w->extra.data() + index, 4);
  return v;
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  if (index < 0) return LONG(SetWindowLongPtrA(handle, index, value));
  if (size_t(index) + 4 > w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG old;
  std::memcpy(&old, w->extra.data() + index, 4);
  std::memcpy(w->extra.data() + index, &value, 4);
  return old;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !w->proc) return 0;
  return w->proc(w, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void SetPostHook(PostHook hook, void* data) {
  Layer().hook = hook;
  Layer().hookData = data;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !FindLayerWindow(window)) return 0;
  MSG m;
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = DWORD(nexa::VSystem::GetTickCount());
  m.pt = Layer().messagePos;
  if (Layer().hook) return Layer().hook(m, Layer().hookData) ? 1 : 0;
  Layer().queue.push_back(m);
  return 1;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}

BOOL PeekMessageW(MSG* out, HWND window, UINT first, UINT last, bool remove) {
  auto& q = Layer().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (window && it->hwnd != window) continue;
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (out) *out = *it;
    if (remove) q.erase(it);
    return 1;
  }
  return 0;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  LayerState& s = Layer();
  const DWORD savedTime = s.messageTime;
  const POINT savedPos = s.messagePos;
  s.messageTime = message->time;
  s.messagePos = message->pt;
  ++s.dispatchDepth;
  ++s.dispatchSerial;
  const LRESULT r = SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
  --s.dispatchDepth;
  ++s.dispatchSerial;
  s.messageTime = savedTime;
  s.messagePos = savedPos;
  return r;
}

int PumpPostedMessages() {
  int count = 0;
  MSG m;
  // A bound, so that a window that posts to itself on every message cannot hang the caller.
  while (count < 100000 && PeekMessageW(&m, nullptr, 0, 0, true)) {
    DispatchMessageW(&m);
    ++count;
  }
  return count;
}

DWORD GetMessageTime() { return Layer().messageTime; }
DWORD GetMessagePos() { return DWORD(uint16_t(Layer().messagePos.x)) | DWORD(uint16_t(Layer().messagePos.y)) << 16; }
void SetMessageContext(DWORD time, POINT screenPoint) {
  Layer().messageTime = time;
  Layer().messagePos = screenPoint;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  const RECT old = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    w->rect.right = x + RectWidth(old);
    w->rect.bottom = y + RectHeight(old);
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + std::max(width, 0);
    w->rect.bottom = w->rect.top + std::max(height, 0);
  }
  const bool moved = w->rect.left != old.left || w->rect.top != old.top;
  const bool sized = RectWidth(w->rect) != RectWidth(old) || RectHeight(w->rect) != RectHeight(old);
  if (flags & SWP_SHOWWINDOW && !(w->style & WS_VISIBLE)) {
    w->style |= WS_VISIBLE;
    SendMessageW(w, WM_SHOWWINDOW, 1, 0);
  }
  if (flags & SWP_HIDEWINDOW && w->style & WS_VISIBLE) {
    w->style &= ~DWORD(WS_VISIBLE);
    SendMessageW(w, WM_SHOWWINDOW, 0, 0);
  }
  if (moved) SendMessageW(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (sized) SendMessageW(w, WM_SIZE, 0, MAKELPARAM(RectWidth(w->rect), RectHeight(w->rect)));
  if ((moved || sized) && !(flags & SWP_NOREDRAW)) InvalidateRect(w, nullptr, 1);
  return 1;
}

BOOL ShowWindow(HWND handle, int command) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (was != show) {
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~DWORD(WS_VISIBLE);
    SendMessageW(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (show && command != SW_SHOWNA && !w->parent) Layer().active = w;
  }
  return was ? 1 : 0;
}

BOOL IsWindowVisible(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return 0;
  return handle && IsWindow(handle) ? 1 : 0;
}

BOOL IsIconic(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  return w && (w->style & WS_MINIMIZE) ? 1 : 0;
}

BOOL GetWindowRect(HWND handle, RECT* out) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !out) return 0;
  const POINT o = LayerScreenOrigin(w);
  *out = RECT{o.x, o.y, o.x + RectWidth(w->rect), o.y + RectHeight(w->rect)};
  return 1;
}

BOOL GetClientRect(HWND handle, RECT* out) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !out) return 0;
  *out = RECT{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  return 1;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !point) return 0;
  const POINT o = LayerScreenOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return 1;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !point) return 0;
  const POINT o = LayerScreenOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return 1;
}

void SetWindowScreenOrigin(HWND handle, POINT origin) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || w->parent) return;
  const int width = RectWidth(w->rect), height = RectHeight(w->rect);
  w->rect = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable) w->style &= ~DWORD(WS_DISABLED);
  else w->style |= WS_DISABLED;
  return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  return w && !(w->style & WS_DISABLED) ? 1 : 0;
}

void SetWindowSurface(HWND handle, nexa::VDrawSurface* surface) {
  if (LayerWindow* w = FindLayerWindow(handle)) w->surface = nexa::VRefPtr<nexa::VDrawSurface>(surface);
}

HDC GetDC(HWND handle) {
  LayerWindow* w = handle ? FindLayerWindow(handle) : nullptr;
  if (handle && !w) return nullptr;
  LayerWindow* top = w;
  while (top && top->parent) top = top->parent;
  if (top && top->surface) {
    HDC dc = CreateSurfaceDC(top->surface.Get());
    if (dc && w != top) {
      // A child draws at its place in the top-level window, inside its own rectangle.
      POINT o;
      for (LayerWindow* x = w; x != top; x = x->parent) {
        o.x += x->rect.left;
        o.y += x->rect.top;
      }
      SetViewportOrgEx(dc, o.x, o.y, nullptr);
      IntersectClipRect(dc, 0, 0, RectWidth(w->rect), RectHeight(w->rect));
    }
    return dc;
  }
  // No surface to show in: a DC that measures (and draws nowhere that is seen).
  nexa::VRefPtr<nexa::VDrawSurface> scratch = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(1, 1));
  return CreateSurfaceDC(scratch.Get());
}

int ReleaseDC(HWND, HDC dc) { return dc && DeleteDC(dc) ? 1 : 0; }

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  const RECT all{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  const RECT r = rect ? *rect : all;
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  if (!w->hasUpdate) {
    w->update = r;
    w->hasUpdate = true;
  } else {
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  }
  return 1;
}

BOOL ValidateRect(HWND handle, const RECT*) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  w->hasUpdate = false;
  return 1;
}

BOOL GetUpdateRect(HWND handle, RECT* out, BOOL) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !w->hasUpdate) {
    if (out) *out = RECT();
    return 0;
  }
  if (out) *out = w->update;
  return 1;
}

BOOL UpdateWindow(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  if (w->hasUpdate && IsWindowVisible(w)) SendMessageW(w, WM_PAINT, 0, 0);
  return 1;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !paint) return nullptr;
  paint->rcPaint = w->hasUpdate ? w->update : RECT();
  paint->fErase = 0;
  w->hasUpdate = false;
  paint->hdc = GetDC(handle);
  return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint) return 0;
  ReleaseDC(handle, paint->hdc);
  return 1;
}

int SetWindowRgn(HWND handle, HRGN region, BOOL) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  if (!region) {
    w->hasRegion = false;
    return 1;
  }
  RECT box;
  if (GetRgnBox(region, &box) == 0) return 0;
  w->region = box;
  w->hasRegion = true;
  DeleteObject(region);  // the window owns the region from now on
  return 1;
}

BOOL GetWindowRgnBox(HWND handle, RECT* out) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !w->hasRegion) return 0;
  if (out) *out = w->region;
  return 1;
}

HWND SetFocus(HWND handle) {
  LayerState& s = Layer();
  LayerWindow* w = handle ? FindLayerWindow(handle) : nullptr;
  if (handle && !w) return nullptr;
  LayerWindow* old = s.focus;
  if (old == w) return old;
  s.focus = w;
  if (old) SendMessageW(old, WM_KILLFOCUS, WPARAM(w), 0);
  if (w && s.focus == w) SendMessageW(w, WM_SETFOCUS, WPARAM(old), 0);
  if (w) {
    LayerWindow* top = w;
    while (top->parent) top = top->parent;
    s.active = top;
  }
  return old;
}

HWND GetFocus() { return Layer().focus; }

HWND SetActiveWindow(HWND handle) {
  LayerWindow* w = handle ? FindLayerWindow(handle) : nullptr;
  LayerWindow* old = Layer().active;
  if (!handle || w) Layer().active = w;
  return old;
}

HWND GetActiveWindow() { return Layer().active; }

HWND SetCapture(HWND handle) {
  LayerWindow* old = Layer().capture;
  if (LayerWindow* w = FindLayerWindow(handle)) Layer().capture = w;
  return old;
}

BOOL ReleaseCapture() {
  Layer().capture = nullptr;
  return 1;
}

HWND GetCapture() { return Layer().capture; }

BOOL CreateCaret(HWND handle, HBITMAP, int width, int height) {
  if (!FindLayerWindow(handle)) return 0;
  CaretState c;
  c.window = handle;
  c.width = width ? width : 1;
  c.height = height;
  Layer().caret = c;
  return 1;
}

BOOL DestroyCaret() {
  Layer().caret = CaretState();
  return 1;
}

BOOL ShowCaret(HWND handle) {
  CaretState& c = Layer().caret;
  if (!c.window || (handle && handle != c.window)) return 0;
  if (c.hideCount > 0) --c.hideCount;
  return 1;
}

BOOL HideCaret(HWND handle) {
  CaretState& c = Layer().caret;
  if (!c.window || (handle && handle != c.window)) return 0;
  ++c.hideCount;
  return 1;
}

BOOL SetCaretPos(int x, int y) {
  CaretState& c = Layer().caret;
  if (!c.window) return 0;
  c.pos = POINT{x, y};
  return 1;
}

BOOL GetCaretPos(POINT* out) {
  if (!out) return 0;
  *out = Layer().caret.pos;
  return 1;
}

CaretState GetCaretState() { return Layer().caret; }

uintptr_t SetTimer(HWND handle, uintptr_t id, UINT elapseMs, void*) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  const nexa::uLONG8 due = nexa::VSystem::GetMilliseconds() + std::max<UINT>(elapseMs, 10);
  for (LayerTimer& t : Layer().timers)
    if (t.window == w && t.id == id) {
      t.elapse = elapseMs;
      t.due = due;
      return id;
    }
  Layer().timers.push_back(LayerTimer{w, id, elapseMs, due});
  return id ? id : 1;
}

BOOL KillTimer(HWND handle, uintptr_t id) {
  LayerWindow* w = FindLayerWindow(handle);
  auto& t = Layer().timers;
  const size_t before = t.size();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const LayerTimer& x) { return x.window == w && x.id == id; }), t.end());
  return t.size() != before ? 1 : 0;
}

int FireDueTimers() {
  const nexa::uLONG8 now = nexa::VSystem::GetMilliseconds();
  std::vector<std::pair<LayerWindow*, uintptr_t>> due;
  for (LayerTimer& t : Layer().timers)
    if (t.due <= now) {
      due.emplace_back(t.window, t.id);
      t.due = now + std::max<UINT>(t.elapse, 10);
    }
  for (auto& [w, id] : due) PostMessageW(w, WM_TIMER, id, 0);
  return int(due.size());
}

namespace {

// The key's state, the source's keys counted in: as they were for the message being dispatched,
// or as they are now (live, or outside any dispatched message).
int16_t KeyState(int key, bool live) {
  if (key < 0 || key > 255) return 0;
  LayerState& s = Layer();
  BYTE b = s.keys[key];
  if (s.keySource) {
    const bool perMessage = !live && s.dispatchDepth > 0;
    if (!perMessage || s.sourceKeysSerial != s.dispatchSerial) {
      std::memset(s.sourceKeys, 0, sizeof s.sourceKeys);
      s.keySource(s.sourceKeys);
      s.sourceKeysSerial = perMessage ? s.dispatchSerial : 0;
    }
    b |= BYTE(s.sourceKeys[key] & 0x80);
  }
  return int16_t((b & 0x80 ? 0x8000 : 0) | (b & 1));
}

}  // namespace

int16_t GetKeyState(int key) { return KeyState(key, false); }

void SetKeyStateSource(KeyStateSource source) {
  Layer().keySource = source;
  Layer().sourceKeysSerial = 0;
}

int16_t GetAsyncKeyState(int key) { return int16_t(KeyState(key, true) & 0x8000); }

BOOL GetKeyboardState(BYTE out[256]) {
  if (!out) return 0;
  std::memcpy(out, Layer().keys, 256);
  return 1;
}

BOOL SetKeyboardState(const BYTE in[256]) {
  if (!in) return 0;
  std::memcpy(Layer().keys, in, 256);
  return 1;
}

void HoldModifierKeys(BYTE keys[256], bool shift, bool control, bool alt, bool altGr, const uint32_t* held,
                      size_t heldCount) {
  const auto isHeld = [held, heldCount](int key) { return held && std::find(held, held + heldCount, uint32_t(key)) != held + heldCount; };
  const auto set = [keys](int key, bool down) { keys[key] = BYTE((keys[key] & 1) | (down ? 0x80 : 0)); };
  const auto sides = [&](int generic, int left, int right, bool down, bool leftByDefault, bool rightByDefault) {
    set(generic, down);
    const bool leftHeld = isHeld(left), rightHeld = isHeld(right);
    const bool named = leftHeld || rightHeld;
    set(left, down && (named ? leftHeld : leftByDefault));
    set(right, down && (named ? rightHeld : rightByDefault));
  };
  sides(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, shift, true, false);
  sides(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, control || altGr, true, false);
  sides(VK_MENU, VK_LMENU, VK_RMENU, alt || altGr, !altGr, altGr);
}

void SetModifierKeys(bool shift, bool control, bool alt, bool altGr) {
  HoldModifierKeys(Layer().keys, shift, control, alt, altGr);
}

int SetScrollInfo(HWND handle, int bar, const SCROLLINFO* info, BOOL) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  SCROLLINFO& s = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    s.nMin = info->nMin;
    s.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s.nPage = info->nPage;
  if (info->fMask & SIF_POS) s.nPos = info->nPos;
  s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, s.nMax - std::max(int(s.nPage) - 1, 0)));
  return s.nPos;
}

BOOL GetScrollInfo(HWND handle, int bar, SCROLLINFO* info) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  const UINT mask = info->fMask;
  const SCROLLINFO& s = w->bars[bar];
  if (mask & SIF_RANGE) {
    info->nMin = s.nMin;
    info->nMax = s.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s.nPage;
  if (mask & SIF_POS) info->nPos = s.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = s.nPos;
  return 1;
}

int SetScrollPos(HWND handle, int bar, int pos, BOOL redraw) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  const int old = w->bars[bar].nPos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(handle, bar, &si, redraw);
  return old;
}

BOOL ShowScrollBar(HWND handle, int bar, BOOL show) {
  LayerWindow* w = FindLayerWindow(handle);
  if (!w) return 0;
  if (bar == SB_HORZ || bar == SB_BOTH) w->barShown[SB_HORZ] = show != 0;
  if (bar == SB_VERT || bar == SB_BOTH) w->barShown[SB_VERT] = show != 0;
  return 1;
}

BOOL EnableScrollBar(HWND handle, UINT, UINT) { return FindLayerWindow(handle) ? 1 : 0; }

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = Layer().cursor;
  Layer().cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return Layer().cursor; }

HCURSOR LoadCursorW(HINSTANCE, uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

BOOL SystemParametersInfoA(UINT action, UINT, void* out, UINT) {
  if (action == SPI_GETWHEELSCROLLLINES && out) {
    *static_cast<UINT*>(out) = 3;
    return 1;
  }
  return 0;
}

uint32_t GetWindowId(HWND handle) {
  LayerWindow* w = FindLayerWindow(handle);
  return w ? w->id : 0;
}

HWND FindWindowById(uint32_t id) {
  if (!id) return nullptr;
  for (LayerWindow* w : Layer().windows)
    if (w->id == id) return w;
  return nullptr;
}

int CountWindows() { return int(Layer().windows.size()); }

}  // namespace win32
