#include "legacy/toolbox/text/CTxtWinHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/text/IMyDropTarget.h"

using namespace win32;

namespace {

int gScreenX = 96, gScreenY = 96;
LONG gSystemCharWidth = 8, gSystemCharHeight = 16;

LONG MulDivInt(LONG a, LONG b, LONG c) { return c == 0 ? -1 : LONG((int64_t(a) * b + (c / 2) * ((int64_t(a) * b) >= 0 ? 1 : -1)) / c); }
LONG HimetricX(LONG px) { return MulDivInt(px, 2540, gScreenX); }
LONG HimetricY(LONG px) { return MulDivInt(px, 2540, gScreenY); }
LONG PixelsX(LONG him) { return MulDivInt(him, gScreenX, 2540); }
LONG PixelsY(LONG him) { return MulDivInt(him, gScreenY, 2540); }

// The character format of a font (the system font when null): the default format of the host.
bool CharFormatFromFont(HFONT font, CHARFORMAT2W& out) {
  std::memset(&out, 0, sizeof out);
  LOGFONTW lf;
  if (GetObjectW(font ? font : GetStockObject(SYSTEM_FONT), int(sizeof lf), &lf) == 0) return false;
  out.size = sizeof out;
  out.mask = 0xFC00003F;
  out.effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
  if (lf.lfWeight >= FW_BOLD) out.effects |= CFE_BOLD;
  if (lf.lfItalic) out.effects |= CFE_ITALIC;
  if (lf.lfUnderline) out.effects |= CFE_UNDERLINE;
  if (lf.lfStrikeOut) out.effects |= CFE_STRIKEOUT;
  const LONG pixels = lf.lfHeight ? std::abs(lf.lfHeight) : 13;
  out.height = pixels * 1440 / gScreenY;
  out.textColor = oldbox::GetTextHostMetrics().windowTextColor;
  out.charSet = lf.lfCharSet;
  out.pitchAndFamily = lf.lfPitchAndFamily;
  for (int i = 0; i < 31 && lf.lfFaceName[i]; ++i) out.faceName[i] = lf.lfFaceName[i];
  out.weight = uint16_t(lf.lfWeight);
  return true;
}

// Whether the window or one of its parents is minimized.
bool IsMinimizedChain(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (IsIconic(w)) return true;
  return false;
}

}  // namespace

int CTxtWinHost::ScreenResolutionX() { return gScreenX; }
int CTxtWinHost::ScreenResolutionY() { return gScreenY; }

CTxtWinHost::CTxtWinHost() {
  // The system's default locale: this program's is never Arabic, Hebrew or Farsi unless the
  // environment says so.
  const char* lang = std::getenv("LANG");
  rtlSystem = lang && (std::strncmp(lang, "ar", 2) == 0 || std::strncmp(lang, "he", 2) == 0 || std::strncmp(lang, "fa", 2) == 0);
}

CTxtWinHost::~CTxtWinHost() {
  RevokeDrop();
  if (dropTarget) {
    dropTarget->Release();
    dropTarget = nullptr;
  }
  if (services) {
    services->OnTxInPlaceDeactivate();
    services->Release();
    services = nullptr;
  }
}

CTxtWinHost* CTxtWinHost::Create(HWND window, const CREATESTRUCTW& record, TextHostNotifyProc notify, int, int) {
  auto* host = new CTxtWinHost;
  if (!host->Start(window, record, notify)) {
    host->refCount = 1;
    host->Release();
    return nullptr;
  }
  return host;
}

bool CTxtWinHost::Start(HWND w, const CREATESTRUCTW& record, TextHostNotifyProc n) {
  refCount = 1;
  notify = n;
  window = w;
  oldbox::RefreshTextHostMetrics();
  HDC dc = GetDC(window);
  if (!dc) return false;
  gScreenX = GetDeviceCaps(dc, LOGPIXELSX);
  gScreenY = GetDeviceCaps(dc, LOGPIXELSY);
  if (!CharFormatFromFont(nullptr, charFormat) || oldbox::FillDefaultParaFormat(paraFormat) != 0) {
    ReleaseDC(window, dc);
    return false;
  }
  style = ES_MULTILINE;
  state |= kRichText;
  dialogWindow = record.hwndParent;
  exStyle = record.dwExStyle;
  style = DWORD(record.style);
  if (style & (WS_BORDER | ES_SUNKEN)) state |= kBorder;
  if (!(style & (WS_HSCROLL | ES_AUTOHSCROLL))) state |= kWordWrap;
  if (style & ES_CENTER) paraFormat.alignment = PFA_CENTER;
  else if (style & ES_RIGHT) paraFormat.alignment = PFA_RIGHT;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm;
  const bool measured = GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  if (!measured) return false;
  gSystemCharWidth = std::max<LONG>(tm.tmAveCharWidth, 1);
  gSystemCharHeight = std::max<LONG>(tm.tmHeight, 1);
  if (state & kBorder) {
    viewInset = RECT{HimetricX(gSystemCharWidth / 2), HimetricY(gSystemCharHeight / 4), HimetricX(gSystemCharWidth / 2),
                     HimetricY(gSystemCharHeight / 4 - 1)};
  }
  state |= kInPlaceActive;
  IUnknown* object = nullptr;
  if (CreateTextServices(nullptr, this, &object) < 0 || !object) return false;
  void* iface = nullptr;
  const HRESULT asked = object->QueryInterface(IID_ITextServices, &iface);
  object->Release();
  if (asked < 0 || !iface) return false;
  services = static_cast<ITextServices*>(iface);
  if (record.lpszName && services->TxSetText(record.lpszName) < 0) return false;
  LONG width = record.cx, height = record.cy;
  if (style & WS_VSCROLL) width -= oldbox::GetTextHostMetrics().verticalScrollWidth;
  if (style & WS_HSCROLL) height -= oldbox::GetTextHostMetrics().horizontalScrollHeight;
  width = std::max<LONG>(width, 0);
  height = std::max<LONG>(height, 0);
  clientRect = RECT{record.x, record.y, record.x + width, record.y + height};
  extent = SIZE{HimetricX(width), HimetricY(height)};
  if (services->OnTxInPlaceActivate(&clientRect) < 0 && window) return false;
  if (window && !(style & ES_DISABLENOSCROLL))
    SetWindowLongA(window, GWL_STYLE, LONG(DWORD(GetWindowLongA(window, GWL_STYLE)) & ~DWORD(WS_HSCROLL | WS_VSCROLL)));
  if (window) {
    IDropTarget* inner = nullptr;
    if (services->TxGetDropTarget(&inner) == S_OK && inner) {
      dropTarget = new IMyDropTarget(inner, this, window);
      inner->Release();
    }
  }
  if (!(style & ES_READONLY) && (state & kAcceptsDrops)) RegisterDrop();
  return true;
}

HRESULT CTxtWinHost::QueryInterface(const GUID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  if (iid == IID_ITextEditControl) {
    *out = static_cast<ITextEditControl*>(this);
  } else if (iid == IID_IUnknown || iid == IID_ITextHost) {
    *out = static_cast<ITextHost*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t CTxtWinHost::Release() {
  const int r = --refCount;
  if (r == 0) delete this;
  return uint32_t(std::max(r, 0));
}

HDC CTxtWinHost::TxGetDC() { return window ? GetDC(window) : nullptr; }
int CTxtWinHost::TxReleaseDC(HDC dc) { return window ? ReleaseDC(window, dc) : 1; }
BOOL CTxtWinHost::TxShowScrollBar(int bar, BOOL show) { return window ? ShowScrollBar(window, bar, show) : 0; }
BOOL CTxtWinHost::TxEnableScrollBar(int bars, int arrows) {
  return window ? EnableScrollBar(window, UINT(bars), UINT(arrows)) : 0;
}

BOOL CTxtWinHost::TxSetScrollRange(int bar, LONG min, int max, BOOL redraw) {
  if (!window) return 0;
  const DWORD windowStyle = DWORD(GetWindowLongA(window, GWL_STYLE));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMin = min;
  si.nMax = max;
  const LONG client = bar == SB_VERT ? clientRect.bottom - clientRect.top : clientRect.right - clientRect.left;
  si.nPage = min == 0 && max == 1 ? 0 : UINT(std::clamp<LONG>(client, 0, std::max<LONG>(max - min + 1, 0)));
  if (windowStyle & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(window, bar, &si, redraw);
  return 1;
}

BOOL CTxtWinHost::TxSetScrollPos(int bar, int pos, BOOL redraw) { return window ? SetScrollPos(window, bar, pos, redraw) : 0; }
void CTxtWinHost::TxInvalidateRect(const RECT* rect, BOOL erase) {
  if (window) InvalidateRect(window, rect, erase);
}
void CTxtWinHost::TxViewChange(BOOL) {
  if (window) UpdateWindow(window);
}

BOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, int width, int height) {
  if (!window) return 0;
  TxShowCaret(0);
  const BOOL made = CreateCaret(window, bitmap, width, height);
  caretCreated = 1;
  return made;
}

BOOL CTxtWinHost::TxShowCaret(BOOL show) {
  if (!window) return 0;
  return show ? ShowCaret(window) : HideCaret(window);
}

BOOL CTxtWinHost::TxSetCaretPos(int x, int y) {
  if (!window) return 1;
  TxShowCaret(0);
  caretX = x == -1 || x == 1 ? 0 : x;
  caretY = y;
  const BOOL set = SetCaretPos(caretX, y);
  TxShowCaret(1);
  return set;
}

BOOL CTxtWinHost::TxSetTimer(UINT id, UINT elapse) {
  if (!window) return 0;
  state |= kTimer;
  return SetTimer(window, id, elapse, nullptr) != 0;
}

void CTxtWinHost::TxKillTimer(UINT id) {
  if (window) KillTimer(window, id);
  state &= ~DWORD(kTimer);
}

void CTxtWinHost::TxScrollWindowEx(int, int, const RECT*, const RECT*, UINT) {
  // The window is drawn again, whole: it has no pixels of its own to move.
  if (window) InvalidateRect(window, nullptr, 0);
}

void CTxtWinHost::TxSetCapture(BOOL capture) {
  if (!window) return;
  if (capture) SetCapture(window);
  else if (GetCapture() == window) ReleaseCapture();
}

void CTxtWinHost::TxSetFocus() {
  if (!window) return;
  HWND active = GetActiveWindow();
  if (!active) return;
  for (HWND w = window; w; w = GetParent(w))
    if (w == active) {
      SetFocus(window);
      return;
    }
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL) { SetCursor(cursor); }
BOOL CTxtWinHost::TxScreenToClient(POINT* point) { return window ? ScreenToClient(window, point) : 0; }
BOOL CTxtWinHost::TxClientToScreen(POINT* point) { return window ? ClientToScreen(window, point) : 0; }
HRESULT CTxtWinHost::TxActivate(LONG*) { return S_OK; }
HRESULT CTxtWinHost::TxDeactivate(LONG) {
  DestroyCaret();
  return S_OK;
}

HRESULT CTxtWinHost::TxGetClientRect(RECT* out) {
  if (!out) return E_INVALIDARG;
  *out = clientRect;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(RECT* out) {
  if (!out) return E_INVALIDARG;
  *out = viewInset;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMAT2W** out) {
  if (!out) return E_INVALIDARG;
  *out = &charFormat;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** out) {
  if (!out) return E_INVALIDARG;
  *out = &paraFormat;
  return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int index) {
  if (index == COLOR_WINDOW && (state & kFixedBackground)) return backgroundColor;
  return GetSysColor(index);
}

HRESULT CTxtWinHost::TxGetBackStyle(int* out) {
  if (!out) return E_INVALIDARG;
  *out = state & kTransparent ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = DWORD(maxLength);
  return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* out) {
  if (!out) return E_INVALIDARG;
  DWORD bars = ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;
  if (window) bars |= DWORD(GetWindowLongA(window, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
  *out = bars;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(char16_t* out) {
  if (!out) return E_INVALIDARG;
  *out = passwordChar;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* out) {
  if (!out) return E_INVALIDARG;
  *out = acceleratorPos;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(SIZE* out) {
  if (!out) return E_INVALIDARG;
  *out = extent;
  return S_OK;
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMAT2W*) { return S_OK; }
HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT* format) {
  if (format) paraFormat = *format;
  return S_OK;
}

HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* out) {
  if (!out) return E_INVALIDARG;
  DWORD bits = 0;
  if (state & kRichText) bits |= TXTBIT_RICHTEXT;
  if (style & ES_MULTILINE) bits |= TXTBIT_MULTILINE;
  if (style & ES_READONLY) bits |= TXTBIT_READONLY;
  if (style & ES_PASSWORD) bits |= TXTBIT_USEPASSWORD;
  if (!(style & ES_NOHIDESEL)) bits |= TXTBIT_HIDESELECTION;
  if (state & kAutoWordSelection) bits |= TXTBIT_AUTOWORDSEL;
  if (state & kWordWrap) bits |= TXTBIT_WORDWRAP;
  *out = bits & mask;
  return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* notification) {
  if (code == EN_REQUESTRESIZE && notification) {
    // The request's rectangle follows its header.
    struct Resize {
      NMHDR header;
      RECT rc;
    };
    const RECT& want = static_cast<Resize*>(notification)->rc;
    SetClientRect(RECT{clientRect.left, clientRect.top, clientRect.left + (want.right - want.left),
                       clientRect.top + (want.bottom - want.top)},
                  true);
    return S_OK;
  }
  return notify ? HRESULT(notify(code, notification, window, this)) : S_OK;
}

void* CTxtWinHost::TxImmGetContext() { return nullptr; }
void CTxtWinHost::TxImmReleaseContext(void*) {}
HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* out) {
  if (!out) return E_INVALIDARG;
  *out = selectionBarWidth;
  return S_OK;
}

void CTxtWinHost::Notify(DWORD bits) {
  if (!services) return;
  DWORD now = 0;
  TxGetPropertyBits(0xFFFFFFFF, &now);
  services->OnTxPropertyBitsChange(bits, now);
}

SIZE CTxtWinHost::PixelsToExtent(const RECT& rect) const {
  return SIZE{HimetricX(rect.right - rect.left), HimetricY(rect.bottom - rect.top)};
}

void CTxtWinHost::SetClientRect(const RECT& rect, bool updateExtent) {
  if (updateExtent && extent.cy == HimetricY(clientRect.bottom - clientRect.top)) extent = PixelsToExtent(rect);
  clientRect = rect;
  Notify(TXTBIT_CLIENTRECTCHANGE);
}

void CTxtWinHost::SetExtent(const SIZE& size, bool notify_) {
  extent = size;
  if (notify_) Notify(TXTBIT_EXTENTCHANGE);
}

void CTxtWinHost::SetMultiLine(bool on) {
  style = on ? style | ES_MULTILINE : style & ~DWORD(ES_MULTILINE);
  Notify(TXTBIT_MULTILINE);
}
void CTxtWinHost::SetPassword(bool on) {
  style = on ? style | ES_PASSWORD : style & ~DWORD(ES_PASSWORD);
  Notify(TXTBIT_USEPASSWORD);
}
void CTxtWinHost::SetReadOnly(bool on) {
  style = on ? style | ES_READONLY : style & ~DWORD(ES_READONLY);
  if (on) RevokeDrop();
  else if (state & kAcceptsDrops) RegisterDrop();
  Notify(TXTBIT_READONLY);
}
void CTxtWinHost::SetWordWrap(bool on) {
  state = on ? state | kWordWrap : state & ~DWORD(kWordWrap);
  Notify(TXTBIT_WORDWRAP);
}
void CTxtWinHost::SetRichText(bool on) {
  state = on ? state | kRichText : state & ~DWORD(kRichText);
  Notify(TXTBIT_RICHTEXT);
}
void CTxtWinHost::SetTransparent(bool on) {
  state = on ? state | kTransparent : state & ~DWORD(kTransparent);
  if (services) services->OnTxPropertyBitsChange(TXTBIT_BACKSTYLECHANGE, 0);
}
void CTxtWinHost::SetDragAllowed(bool on) {
  state = on ? state | kDragAllowed : state & ~DWORD(kDragAllowed);
  if (services) services->OnTxPropertyBitsChange(TXTBIT_DISABLEDRAG, on ? 0 : TXTBIT_DISABLEDRAG);
}
void CTxtWinHost::SetAcceptsDrops(bool on) {
  state = on ? state | kAcceptsDrops : state & ~DWORD(kAcceptsDrops);
  if (on && !(style & ES_READONLY)) RegisterDrop();
  else RevokeDrop();
}

void CTxtWinHost::SetStyleBit(DWORD bit, bool on, bool toWindow) {
  style = on ? style | bit : style & ~bit;
  if (toWindow && window) {
    const DWORD w = DWORD(GetWindowLongA(window, GWL_STYLE));
    SetWindowLongA(window, GWL_STYLE, LONG(on ? w | bit : w & ~bit));
  }
}

void CTxtWinHost::SetVerticalScrollBar(bool on) { SetStyleBit(WS_VSCROLL, on, true); }
void CTxtWinHost::SetHorizontalScrollBar(bool on) { SetStyleBit(WS_HSCROLL, on, true); }
void CTxtWinHost::SetEnabled(bool on) { SetStyleBit(WS_DISABLED, !on, true); }
void CTxtWinHost::SetSunken(bool on) { SetStyleBit(ES_SUNKEN, on, false); }

void CTxtWinHost::SetLeftScrollBar(bool on) {
  exStyle = on ? exStyle | WS_EX_LEFTSCROLLBAR : exStyle & ~DWORD(WS_EX_LEFTSCROLLBAR);
  if (window) SetWindowLongA(window, GWL_EXSTYLE, LONG(exStyle));
}

void CTxtWinHost::SetRightToLeft(bool on) {
  const DWORD bits = WS_EX_RTLREADING | WS_EX_RIGHT;
  exStyle = on ? exStyle | bits : exStyle & ~bits;
  if (window) {
    const DWORD w = DWORD(GetWindowLongA(window, GWL_EXSTYLE)) & ~DWORD(WS_EX_LAYOUTRTL);
    SetWindowLongA(window, GWL_EXSTYLE, LONG(on ? w | bits : w & ~bits));
  }
  HandleMessage(window, EM_SETBIDIOPTIONS, 0, 0);
}

void CTxtWinHost::RegisterDrop() {
  if ((state & kDropRegistered) || !dropTarget || !window) return;
  if (RegisterDragDrop(window, dropTarget) == S_OK) state |= kDropRegistered;
}

void CTxtWinHost::RevokeDrop() {
  if (!(state & kDropRegistered) || !window) return;
  RevokeDragDrop(window);
  state &= ~DWORD(kDropRegistered);
}

bool CTxtWinHost::HitTest(const RECT* rect, POINT point) {
  const RECT r = rect ? *rect : clientRect;
  const bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  if (services) {
    HDC dc = TxGetDC();
    services->OnTxSetCursor(DVASPECT_CONTENT, dc, (state & kInPlaceActive) && !rect ? nullptr : &clientRect, point.x,
                            point.y);
    if (dc) TxReleaseDC(dc);
  }
  return inside;
}

void CTxtWinHost::RefreshCaret() {
  if (!caretCreated) return;
  caretCreated = 0;
  if (caretX == -1 || caretX == 1) caretX = 0;
  TxInvalidateRect(nullptr, 1);
  TxShowCaret(1);
}

bool CTxtWinHost::DrawInto(HDC dc, const RECT& bounds, const RECT* update) {
  // Devices here are never mirrored: the bounds are drawn as given.
  if (services) services->TxDraw(DVASPECT_CONTENT, dc, &bounds, update, window || drawnActive ? TXTVIEW_ACTIVE : TXTVIEW_INACTIVE);
  return true;
}

void CTxtWinHost::DrawSunkenBorder(HWND w, HDC dc) {
  if (!w || !dc) return;
  RECT r;
  GetClientRect(w, &r);
  const DWORD windowStyle = DWORD(GetWindowLongA(w, GWL_STYLE));
  const auto& m = oldbox::GetTextHostMetrics();
  auto edge = [dc](const RECT& e, int color) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(color));
    FillRect(dc, &e, brush);
    DeleteObject(brush);
  };
  edge(RECT{r.left, r.top, r.right, r.top + 1}, COLOR_WINDOWFRAME);
  edge(RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_WINDOWFRAME);
  const LONG hbar = windowStyle & WS_HSCROLL ? m.horizontalScrollHeight : 0;
  if (!(windowStyle & WS_VSCROLL)) edge(RECT{r.right - 1, r.top, r.right, r.bottom - hbar}, COLOR_BTNFACE);
  if (!(windowStyle & WS_HSCROLL)) {
    const LONG vbar = windowStyle & WS_VSCROLL ? m.verticalScrollWidth : 0;
    const bool left = exStyle & WS_EX_LEFTSCROLLBAR;
    edge(RECT{r.left + (left ? vbar : 0), r.bottom - 1, r.right - (left ? 0 : vbar), r.bottom}, COLOR_BTNFACE);
  }
}

void CTxtWinHost::MergeDefaultCharFormat(const CHARFORMAT2W& f) {
  const bool wide = f.size == sizeof(CHARFORMAT2W);
  charFormat.mask |= f.mask;
  if (f.mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED))
    charFormat.effects |= f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED);
  if (f.mask & CFM_COLOR) {
    if (f.effects & CFE_AUTOCOLOR) {
      charFormat.effects |= CFE_AUTOCOLOR;
    } else {
      charFormat.textColor = f.textColor;
      charFormat.effects &= ~CFE_AUTOCOLOR;
    }
  }
  if (f.mask & CFM_CHARSET) charFormat.charSet = f.charSet;
  if (f.mask & CFM_FACE) std::memcpy(charFormat.faceName, f.faceName, sizeof charFormat.faceName);
  if (f.mask & CFM_OFFSET) charFormat.offset = f.offset;
  if (f.mask & CFM_SIZE) charFormat.height = f.height;
  if (wide && (f.mask & CFM_BACKCOLOR)) charFormat.backColor = f.backColor;
  Notify(TXTBIT_CHARFORMATCHANGE);
}

bool CTxtWinHost::DialogKey(WPARAM key) {
  if (!(state & kDialogControl)) return false;
  const bool control = GetKeyState(VK_CONTROL) & 0x8000;
  if (key == WPARAM(VK_TAB)) {
    SendMessageW(dialogWindow, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
    return true;
  }
  if (key == WPARAM(VK_RETURN) && !control && !(style & ES_WANTRETURN)) {
    const LRESULT id = SendMessageW(dialogWindow, DM_GETDEFID, 0, 0);
    HWND button = reinterpret_cast<HWND>(id);
    SendMessageW(dialogWindow, WM_NEXTDLGCTL, WPARAM(button), 1);
    if (GetFocus() != window && button) PostMessageW(button, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  }
  if (key == WPARAM(VK_ESCAPE)) {
    PostMessageW(dialogWindow, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

LRESULT CTxtWinHost::Forward(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!services) return DefWindowProcA(window, message, wParam, lParam);
  if (services->TxSendMessage(message, wParam, lParam, &result) == S_FALSE)
    return DefWindowProcA(window, message, wParam, lParam);
  return result;
}

LRESULT CTxtWinHost::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      clientRect.right = clientRect.left + GET_X_LPARAM(lParam);
      clientRect.bottom = clientRect.top + GET_Y_LPARAM(lParam);
      extent = PixelsToExtent(clientRect);
      if (!(state & kShown)) {
        if (IsMinimizedChain(window)) state |= kMinimized;
        else state = (state & ~DWORD(kMinimized)) | kResizePending;
      } else if (IsMinimizedChain(window)) {
        state |= kMinimized;
      } else {
        Notify(TXTBIT_CLIENTRECTCHANGE);
        if (state & kMinimized) {
          if (window) InvalidateRect(window, nullptr, 0);
          state &= ~DWORD(kMinimized);
        }
        if (style & ES_SUNKEN) DrawSunkenBorder(window, nullptr);
      }
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT result = 0;
      if (services && services->TxSendMessage(message, wParam, lParam, &result) == S_OK) {
        const char* text = reinterpret_cast<const char*>(lParam);
        const size_t length = text ? std::strlen(text) : 0;
        if (LONG(std::min<size_t>(length, 0x7FFFFFFF)) > maxLength) {
          maxLength = LONG(length);
          Notify(TXTBIT_MAXLENGTHCHANGE);
        }
      }
      return 1;
    }
    case WM_PAINT: {
      if (services) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const RECT* update = reinterpret_cast<const RECT*>(lParam);
        if (state & kInPlaceActive) services->TxDraw(DVASPECT_CONTENT, dc, nullptr, update, TXTVIEW_ACTIVE);
        else services->TxDraw(DVASPECT_CONTENT, dc, &clientRect, update, TXTVIEW_INACTIVE);
        if (style & ES_SUNKEN) DrawSunkenBorder(window, dc);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_SYSCOLORCHANGE:
      oldbox::RefreshTextHostMetrics();
      if (!(state & kFixedBackground)) backgroundColor = GetSysColor(COLOR_WINDOW);
      TxInvalidateRect(nullptr, 1);
      return Forward(message, wParam, lParam);
    case WM_SHOWWINDOW:
      state = wParam ? state | kShown : state & ~DWORD(kShown);
      if (!wParam && (state & kResizePending)) {
        state &= ~DWORD(kResizePending);
        Notify(TXTBIT_CLIENTRECTCHANGE);
      }
      return 0;
    case WM_SETCURSOR: {
      if (HWND(wParam) != window) return 0;
      if (DefWindowProcA(window, message, wParam, lParam) == 0 && services) {
        POINT p;
        const DWORD pos = GetMessagePos();
        p.x = int16_t(pos & 0xFFFF);
        p.y = int16_t(pos >> 16);
        ScreenToClient(window, &p);
        services->OnTxSetCursor(DVASPECT_CONTENT, nullptr, nullptr, p.x, p.y);
        return 1;
      }
      return 0;
    }
    case WM_SETFONT:
      if (!CharFormatFromFont(reinterpret_cast<HFONT>(wParam), charFormat)) return 0;
      Notify(TXTBIT_CHARFORMATCHANGE);
      return 1;
    case WM_WINDOWPOSCHANGING: {
      const LRESULT r = DefWindowProcA(window, message, wParam, lParam);
      if ((style & ES_SUNKEN) && (state & kShown) && window && GetParent(window)) {
        RECT w;
        GetWindowRect(window, &w);
        POINT tl{w.left, w.top}, br{w.right, w.bottom};
        ScreenToClient(GetParent(window), &tl);
        ScreenToClient(GetParent(window), &br);
        const auto& m = oldbox::GetTextHostMetrics();
        const RECT grown{tl.x - m.borderWidth, tl.y - m.borderHeight, br.x + m.borderWidth, br.y + m.borderHeight};
        InvalidateRect(GetParent(window), &grown, 0);
      }
      return r;
    }
    case WM_NCCALCSIZE:
      oldbox::RefreshTextHostMetrics();
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_NCPAINT: {
      const LRESULT r = DefWindowProcA(window, message, wParam, lParam);
      if ((style & ES_SUNKEN) && window) {
        HDC dc = GetDC(window);
        DrawSunkenBorder(window, dc);
        ReleaseDC(window, dc);
      }
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      if (style & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
      if (!(style & ES_SAVESEL)) code |= DLGC_HASSETSEL;
      if (lParam) {
        state |= kDialogControl;
        if (wParam == WPARAM(VK_BACK)) code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case EM_GETRECT: {
      if (auto* out = reinterpret_cast<RECT*>(lParam))
        *out = RECT{clientRect.left + PixelsX(viewInset.left), clientRect.top + PixelsY(viewInset.top),
                    clientRect.right - PixelsX(viewInset.right), clientRect.bottom - PixelsY(viewInset.bottom)};
      return 0;
    }
    case EM_SETRECT: {
      const RECT* want = reinterpret_cast<const RECT*>(lParam);
      if (want) {
        RECT r = clientRect;
        if (state & kBorder) {
          r.top += gSystemCharHeight / 4;
          r.bottom += 1 - gSystemCharHeight / 4;
          r.left += gSystemCharWidth / 2;
          r.right -= gSystemCharWidth / 2;
        }
        r.right = std::max(r.right, r.left + gSystemCharWidth);
        r.bottom = std::max(r.bottom, r.top + gSystemCharHeight);
        RECT in{std::max(r.left, want->left), std::max(r.top, want->top), std::min(r.right, want->right),
                std::min(r.bottom, want->bottom)};
        if (in.right <= in.left || in.bottom <= in.top) in = r;
        viewInset = RECT{HimetricX(in.left - clientRect.left), HimetricY(in.top - clientRect.top),
                         HimetricX(clientRect.right - in.right), HimetricY(clientRect.bottom - in.bottom)};
      } else {
        viewInset = state & kBorder ? RECT{HimetricX(gSystemCharWidth / 2), HimetricY(gSystemCharHeight / 4),
                                           HimetricX(gSystemCharWidth / 2), HimetricY(gSystemCharHeight / 4 - 1)}
                                    : RECT();
      }
      Notify(TXTBIT_VIEWINSETCHANGE);
      return 0;
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      const LPARAM value = message == EM_LIMITTEXT ? LPARAM(wParam) : lParam;
      maxLength = value == 0 ? 65536 : LONG(std::clamp<LPARAM>(value, 0, 0x7FFFFFFF));
      Notify(TXTBIT_MAXLENGTHCHANGE);
      return 0;
    }
    case EM_SETREADONLY: SetReadOnly(wParam != 0); return 1;
    case WM_KEYDOWN:
      if (DialogKey(wParam)) return 0;
      return Forward(message, wParam, lParam);
    case WM_CHAR: {
      const bool control = GetKeyState(VK_CONTROL) & 0x8000;
      if (state & kDialogControl) {
        if (wParam == '\t' && !control) return 0;
        if ((wParam == '\n' || wParam == '\r') && !control && !(style & ES_WANTRETURN)) return 0;
      }
      return Forward(message, wParam, lParam);
    }
    case WM_MOUSEWHEEL: {
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
      UINT lines = 3;
      SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      const LPARAM delta = LPARAM(int16_t(-int(lines) * notches));
      if (window) SendMessageA(window, EM_LINESCROLL, 0, delta);
      else Forward(EM_LINESCROLL, 0, delta);
      return 0;
    }
    case EM_GETEVENTMASK: return LRESULT(eventMask);
    case EM_SETEVENTMASK:
      eventMask = DWORD(lParam);
      return Forward(message, wParam, lParam);
    case EM_HIDESELECTION:
      if (lParam) {
        SetStyleBit(ES_NOHIDESEL, wParam == 0, false);
        Notify(TXTBIT_HIDESELECTION);
      }
      return Forward(message, wParam, lParam);
    case EM_SETBKGNDCOLOR: {
      const COLORREF previous = backgroundColor;
      state = wParam == 0 ? state | kFixedBackground : state & ~DWORD(kFixedBackground);
      backgroundColor = wParam ? GetSysColor(COLOR_WINDOW) : COLORREF(lParam);
      Forward(WM_SYSCOLORCHANGE, 0, 0);
      if (backgroundColor != previous) TxInvalidateRect(nullptr, 1);
      return LRESULT(previous);
    }
    case EM_SETCHARFORMAT: {
      const auto* f = reinterpret_cast<const CHARFORMAT2W*>(lParam);
      if (!f || (f->size != sizeof(CHARFORMATW) && f->size != sizeof(CHARFORMAT2W))) return 0;
      if (wParam & (SCF_SELECTION | SCF_WORD | SCF_ALL)) return Forward(message, wParam, lParam);
      CHARFORMAT2W copy{};
      std::memcpy(&copy, f, f->size);
      MergeDefaultCharFormat(copy);
      return 0;
    }
    case EM_SETPARAFORMAT: {
      const auto* f = reinterpret_cast<const PARAFORMAT*>(lParam);
      if (!f || (f->size != sizeof(PARAFORMAT) && f->size != sizeof(PARAFORMAT2))) return 0;
      std::memcpy(&paraFormat, f, sizeof paraFormat);
      paraFormat.size = sizeof paraFormat;
      Notify(TXTBIT_PARAFORMATCHANGE);
      return Forward(message, wParam, lParam);
    }
    case EM_SETOPTIONS: {
      DWORD options = DWORD(lParam) & ECO_OPTIONBITS;
      const bool word = DWORD(lParam) & ECO_AUTOWORDSELECTION;
      if (!(style & ES_MULTILINE)) options &= ~DWORD(ECO_SELECTIONBAR);
      DWORD newStyle = style;
      const DWORD wordBefore = state & kAutoWordSelection;
      switch (wParam) {
        case ECOOP_SET:
          newStyle = (style & ~DWORD(ECO_OPTIONBITS)) | options;
          state = word ? state | kAutoWordSelection : state & ~DWORD(kAutoWordSelection);
          break;
        case ECOOP_OR:
          newStyle = style | options;
          if (word) state |= kAutoWordSelection;
          break;
        case ECOOP_AND:
          newStyle = style & (options | ~DWORD(ECO_OPTIONBITS));
          if (!word) state &= ~DWORD(kAutoWordSelection);
          break;
        case ECOOP_XOR:
          newStyle = style ^ options;
          if (word) state ^= kAutoWordSelection;
          break;
        default: break;
      }
      DWORD bits = 0;
      if ((state & kAutoWordSelection) != wordBefore) bits |= TXTBIT_AUTOWORDSEL;
      const DWORD changed = newStyle ^ style;
      if (changed) {
        style = newStyle;
        if (window) {
          const DWORD w = DWORD(GetWindowLongA(window, GWL_STYLE));
          SetWindowLongA(window, GWL_STYLE, LONG((w & ~DWORD(ECO_OPTIONBITS)) | (style & ECO_OPTIONBITS)));
        }
        if (changed & ES_NOHIDESEL) bits |= TXTBIT_HIDESELECTION;
        if (changed & ES_READONLY) {
          bits |= TXTBIT_READONLY;
          if (style & ES_READONLY) RevokeDrop();
          else if (state & kAcceptsDrops) RegisterDrop();
        }
        if (changed & ES_SELECTIONBAR) {
          selectionBarWidth = 212;
          bits |= TXTBIT_SELBARCHANGE;
        }
      }
      if (bits) Notify(bits);
      return HandleMessage(window, EM_GETOPTIONS, 0, 0);
    }
    case EM_GETOPTIONS: return LRESULT((style & ECO_OPTIONBITS) | (state & kAutoWordSelection ? ECO_AUTOWORDSELECTION : 0));
    default: return Forward(message, wParam, lParam);
  }
}
