#include "legacy/toolbox/text/NativeTextEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/text/IMyDropTarget.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "platform/win32/ShellExecute.h"
#include "platform/winsys/WindowServer.h"

using namespace win32;

namespace oldbox {

namespace {

LONG MulDivRound(LONG a, LONG b, LONG c) {
  if (c == 0) return -1;
  return LONG(std::llround(double(a) * double(b) / double(c)));
}

// The keys the window server has down, for the window layer's GetKeyState: its modifiers, each
// side as its held keys name it, and the other keys it reports held by their virtual-key codes.
void WindowServerKeys(BYTE keys[256]) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  nexa::WSInputState state;
  if (!server || !server->GetInputState(state)) return;
  const std::vector<uint32_t> held(state.keys.begin(), state.keys.end());
  HoldModifierKeys(keys, state.modifiers & nexa::kWSModShift, state.modifiers & nexa::kWSModControl,
                   state.modifiers & nexa::kWSModAlt, false, held.data(), held.size());
  for (uint32_t key : held)
    if (key < 256) keys[key] |= 0x80;
}

int ScreenDpiY() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The message as the host's records keep it (the window by its number).
VNativeMessage ToNative(const MSG& m) {
  VNativeMessage n;
  n.fWindow = int32_t(win32::GetWindowId(m.hwnd));
  n.fMessage = int32_t(m.message);
  n.fFirst = int32_t(m.wParam);
  n.fSecond = int32_t(m.lParam);
  n.fTime = int32_t(m.time);
  n.fX = m.pt.x;
  n.fY = m.pt.y;
  return n;
}

// A stream's cookie: the block, its capacity, and the count and position so far.
struct StreamCookie {
  uint8_t* block = nullptr;
  sLONG capacity = 0;
  sLONG count = 0;
  sLONG position = 0;
};

uint32_t ReadBlock(uintptr_t cookie, uint8_t* buffer, LONG size, LONG* done) {
  auto* c = reinterpret_cast<StreamCookie*>(cookie);
  const LONG n = std::max<LONG>(std::min<LONG>(size, c->count - c->position), 0);
  if (n > 0) std::memcpy(buffer, c->block + c->position, size_t(n));
  c->position += n;
  *done = n;
  return 0;
}

// Writes what fits in the block and counts everything, so that the caller learns the length the
// whole stream needs.
uint32_t WriteBlock(uintptr_t cookie, uint8_t* buffer, LONG size, LONG* done) {
  auto* c = reinterpret_cast<StreamCookie*>(cookie);
  c->count += size;
  if (c->block) {
    const LONG room = std::max<LONG>(c->capacity - c->position, 0);
    const LONG n = std::min(room, size);
    if (n > 0) std::memcpy(c->block + c->position, buffer, size_t(n));
    c->position += n;
  }
  *done = size;
  return 0;
}

}  // namespace

// ---- Construction

namespace {
int liveEngines = 0;
}  // namespace

NativeTextEdit::NativeTextEdit(const RECT& rect, HWND parent, VFrameTextEdit* ownerFrame, uLONG flags, sLONG a, sLONG b) {
  if (liveEngines++ == 0) SetKeyStateSource(&WindowServerKeys);
  instance = GetModuleHandleA(nullptr);
  NativeTextEditSettings& s = settings;
  if (flags & 0x2) s.style |= ES_MULTILINE;
  if (flags & 0x4) s.style |= WS_VSCROLL;
  if (flags & 0x8) s.style |= ES_AUTOVSCROLL;
  if (flags & 0x10) s.style |= WS_HSCROLL;
  if (flags & 0x20) s.style |= ES_AUTOHSCROLL;
  if (flags & 0x40) s.exStyle |= WS_EX_LEFTSCROLLBAR;
  if (flags & 0x80) s.transparent = 1;
  if (flags & 0x100) s.style |= ES_WANTRETURN;
  if (flags & 0x200) s.exStyle |= WS_EX_RTLREADING | WS_EX_RIGHT;
  if (flags & 0x400) s.style |= ES_PASSWORD;
  if (flags & 0x800) s.style |= ES_READONLY;
  if (flags & 0x1000) s.style |= ES_SUNKEN;
  if (flags & 0x2000) s.option13 = 1;
  if (flags & 0x4000) s.style |= ES_VERTICAL;
  if (flags & 0x8000) s.style |= ES_NOHIDESEL;
  if (flags & 0x10000) s.autoUrl = 1;
  if (flags & 0x20000) s.option17 = 1;
  if (!(flags & 0x40000)) s.style |= WS_DISABLED;
  if (flags & 0x200000) s.richText = 1;
  s.logFont.lfHeight = -MulDivRound(10, ScreenDpiY(), 72);
  s.logFont.lfWeight = FW_NORMAL;
  s.logFont.lfCharSet = DEFAULT_CHARSET;
  s.logFont.lfOutPrecision = 3;
  s.logFont.lfClipPrecision = 2;
  s.logFont.lfPitchAndFamily = 0x22;
  const char16_t face[] = u"Arial";
  std::copy(std::begin(face), std::end(face), s.logFont.lfFaceName);
  owner = ownerFrame;
  parentWindow = parent;
  if (parent) {
    IEngineDelegate* delegate = VEngine::GetEngineDelegate();
    creatorProcess = sWORD(delegate ? delegate->GetCurrentProcess() : -1);
  }
  if (flags & 0x2) CreateControlWindow(rect, 0, 0);
  else CreateControlWindow(rect, a, b);
  if (host) {
    if (HDC dc = host->TxGetDC()) {
      rightToLeftDevice = 0;  // the devices here are never mirrored
      host->TxReleaseDC(dc);
    }
  }
  SetOption(9, (flags & 0x200) ? 1 : 0);
  SetOption(20, (flags & 0x100000) ? 1 : 0);
  SetOption(1, (flags & 0x2) ? 1 : 0);
  SetOption(19, (flags & 0x80000) ? 1 : 0);
  SetOption(8, (flags & 0x100) ? 1 : 0);
  SetOption(22, (flags & 0x400000) ? 1 : 0);
  SetOption(24, (flags & 0x1000000) ? 1 : 0);
  SetOption(11, (flags & 0x800) ? 1 : 0);
  SetOption(23, (flags & 0x800000) ? 1 : 0);
  if (flags & 0x2) {
    RECT r;
    Send(EM_GETRECT, 0, LPARAM(&r));
    r.left += a;
    r.right -= b;
    Send(EM_SETRECT, 0, LPARAM(&r));
  }
  SetKeyFilter(6, 0x3F, nullptr);
}

void NativeTextEdit::CreateControlWindow(const RECT& rect, sLONG a, sLONG b) {
  if (controlWindow) return;
  WNDCLASSW wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &NativeTextEdit::ControlWindowProc;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hbrBackground = GetStockObject(NULL_BRUSH);
  wc.lpszClassName = u"ControlWindow";
  RegisterClassW(&wc);  // fails once it exists: that is fine
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (parentWindow) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (settings.style & WS_VISIBLE) style |= WS_VISIBLE;
    style |= settings.style & (WS_HSCROLL | WS_VSCROLL);
    controlWindow = CreateWindowExW(settings.exStyle, u"ControlWindow", u"", style, rect.left, rect.top, width, height,
                                    parentWindow, nullptr, instance, nullptr);
    if (controlWindow) {
      SCROLLINFO empty;
      empty.fMask = SIF_DISABLENOSCROLL | SIF_POS | SIF_PAGE | SIF_RANGE;
      if (style & WS_HSCROLL) SetScrollInfo(controlWindow, SB_HORZ, &empty, 0);
      if (style & WS_VSCROLL) SetScrollInfo(controlWindow, SB_VERT, &empty, 0);
    }
  }
  settings.style |= ES_DISABLENOSCROLL;
  CREATESTRUCTW record;
  record.hwndParent = parentWindow;
  record.cx = width;
  record.cy = height;
  record.style = LONG(settings.style);
  record.dwExStyle = settings.exStyle;
  host = CTxtWinHost::Create(controlWindow, record, &NativeTextEdit::OnHostNotify, a, b);
  if (controlWindow) SetWindowLongPtrA(controlWindow, GWLP_USERDATA, intptr_t(this));
  else windowlessEngines().push_back(this);
  SetOption(21, settings.richText);
  font = CreateFontIndirectW(&settings.logFont);
  if (font && host) {
    Send(WM_SETFONT, WPARAM(font), 0);
    HDC dc = GetDC(controlWindow);
    HGDIOBJ old = SelectObject(dc, font);
    const int y = CTxtWinHost::ScreenResolutionY();
    fontSize = -MulDivRound(settings.logFont.lfHeight, 72, y);
    WCHAR faceName[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, faceName);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    CHARFORMATW cf;
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
    for (int i = 0; i < 31 && faceName[i]; ++i) cf.szFaceName[i] = faceName[i];
    cf.bCharSet = tm.tmCharSet;
    cf.bPitchAndFamily = tm.tmPitchAndFamily;
    cf.yHeight = MulDivRound(20, 72, y) * fontSize;
    Send(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
    if (old) SelectObject(dc, old);
    ReleaseDC(controlWindow, dc);
    SetAlignment(settings.alignment, true);
  }
  // The host's language options follow the keyboard settings: the automatic font stays (there is
  // no preference of another kind here).
  const LRESULT lang = Send(EM_GETLANGOPTIONS, 0, 0);
  Send(EM_SETLANGOPTIONS, 0, lang & IMF_AUTOFONT);
  if (host) {
    SetOption(7, settings.transparent);
    Send(EM_SETBKGNDCOLOR, 0, LPARAM(settings.backgroundColor));
    CHARFORMATW color;
    color.dwMask = CFM_COLOR;
    color.crTextColor = settings.textColor;
    Send(EM_SETCHARFORMAT, SCF_DEFAULT, LPARAM(&color));
    Send(EM_EXLIMITTEXT, 0, settings.maxLength);
    SetOption(16, settings.autoUrl);
    Send(EM_SETZOOM, WPARAM(settings.zoomNumerator), settings.zoomDenominator);
    const LRESULT mask = Send(EM_GETEVENTMASK, 0, 0);
    Send(EM_SETEVENTMASK, 0, mask | ENM_DRAGDROPDONE | ENM_DROPFILES);
  }
}

std::vector<NativeTextEdit*>& NativeTextEdit::windowlessEngines() {
  static std::vector<NativeTextEdit*> engines;
  return engines;
}

NativeTextEdit::~NativeTextEdit() {
  if (controlWindow) {
    if (host) SetOption(23, 1);
    DestroyWindow(controlWindow);  // its WM_DESTROY lets the host go
    controlWindow = nullptr;
  } else {
    auto& all = windowlessEngines();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (host) host->Release();
  }
  host = nullptr;
  if (font) DeleteObject(font);
  delete updateClip;
  keyFilterEntries.clear();
  // The window server's keys are the engines' only: gone with the last of them.
  if (--liveEngines == 0) SetKeyStateSource(nullptr);
}

LRESULT NativeTextEdit::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return host ? host->HandleMessage(controlWindow, message, wParam, lParam) : 0;
}

// ---- Geometry, visibility, focus

void NativeTextEdit::SetBounds(const RECT& rect) {
  if (controlWindow) {
    MoveWindow(controlWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);
  } else if (host) {
    host->SetClientRect(rect, true);
  }
}

void NativeTextEdit::SetVisible(bool flag, bool activate) {
  if (flag == IsVisible()) return;
  if (flag) {
    settings.style |= WS_VISIBLE;
    if (!controlWindow) return;
    if (redrawLocked) {
      Send(WM_SETREDRAW, 0, 0);
      SetWindowPos(controlWindow, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOSENDCHANGING | SWP_SHOWWINDOW |
                       (activate ? 0u : UINT(SWP_NOACTIVATE)));
    } else {
      ShowWindow(controlWindow, activate ? SW_SHOW : SW_SHOWNA);
    }
  } else {
    settings.style &= ~DWORD(WS_VISIBLE);
    if (controlWindow) ShowWindow(controlWindow, SW_HIDE);
  }
}

void NativeTextEdit::SetFocused(bool flag) {
  if (flag) {
    if (host) host->TxSetFocus();
  } else if (controlWindow && GetFocus() == controlWindow && parentWindow) {
    SetFocus(parentWindow);
  }
}

void NativeTextEdit::SetActive(bool flag) {
  if (flag) SetFocused(true);
  else if (host) host->TxSetCapture(0);
}

void NativeTextEdit::Idle() {
  if (host) host->RefreshCaret();
}

NativeDropCallback NativeTextEdit::SetDropCallback(NativeDropCallback callback, void* data) {
  NativeDropCallback previous = dropCallback;
  dropCallback = callback;
  dropCallbackData = data;
  return previous;
}

IMyDropTarget* NativeTextEdit::GetDropTarget() const { return host ? host->GetDropTarget() : nullptr; }

// ---- Options

sLONG NativeTextEdit::SetOption(sLONG code, sLONG value) {
  const bool on = value != 0;
  const bool multi = settings.style & ES_MULTILINE;
  auto styleBit = [this](DWORD bit, bool set) { settings.style = set ? settings.style | bit : settings.style & ~bit; };
  auto options = [this](DWORD bit, bool set) {
    if (set) {
      Send(EM_SETOPTIONS, ECOOP_OR, LPARAM(bit));
    } else {
      const LRESULT now = Send(EM_GETOPTIONS, 0, 0);
      Send(EM_SETOPTIONS, ECOOP_SET, LPARAM(DWORD(now) & ~bit));
    }
  };
  switch (code) {
    case 1:
      if (!on) {
        SetOption(2, 0);
        SetOption(4, 0);
        SetOption(3, 0);
      }
      styleBit(ES_MULTILINE, on);
      if (host) host->SetMultiLine(on);
      return 0;
    case 2:
    case 4: {
      if (!multi && on) return 4;
      const DWORD bit = code == 2 ? WS_VSCROLL : WS_HSCROLL;
      styleBit(bit, on);
      if (host) {
        if (code == 2) host->SetVerticalScrollBar(on);
        else host->SetHorizontalScrollBar(on);
      }
      return 0;
    }
    case 3:
      if (!multi && on) return 4;
      styleBit(ES_AUTOVSCROLL, on);
      options(ECO_AUTOVSCROLL, on);
      return 0;
    case 5: styleBit(ES_AUTOHSCROLL, on); options(ECO_AUTOHSCROLL, on); return 0;
    case 6:
      settings.exStyle = on ? settings.exStyle | WS_EX_LEFTSCROLLBAR : settings.exStyle & ~DWORD(WS_EX_LEFTSCROLLBAR);
      if (host) host->SetLeftScrollBar(on);
      return 0;
    case 7: settings.transparent = value; if (host) host->SetTransparent(on); return 0;
    case 8: styleBit(ES_WANTRETURN, on); options(ECO_WANTRETURN, on); return 0;
    case 9: {
      const DWORD bits = WS_EX_RTLREADING | WS_EX_RIGHT;
      settings.exStyle = on ? settings.exStyle | bits : settings.exStyle & ~bits;
      if (host) host->SetRightToLeft(on);
      return 0;
    }
    case 10: styleBit(ES_PASSWORD, on); if (host) host->SetPassword(on); return 0;
    case 11: styleBit(ES_READONLY, on); if (host) host->SetReadOnly(on); return 0;
    case 12: styleBit(ES_SUNKEN, on); if (host) host->SetSunken(on); return 0;
    case 13: settings.option13 = value; return 0;
    case 15:
      styleBit(ES_NOHIDESEL, on);
      Send(EM_HIDESELECTION, on ? 0 : 1, 0);
      return 0;
    case 16: {
      settings.autoUrl = value;
      const LRESULT mask = Send(EM_GETEVENTMASK, 0, 0);
      Send(EM_SETEVENTMASK, 0, on ? (mask | ENM_LINK) : (mask & ~LRESULT(ENM_LINK)));
      Send(EM_AUTOURLDETECT, WPARAM(value), 0);
      return 0;
    }
    case 17: settings.option17 = value; return 0;
    case 18: styleBit(WS_DISABLED, !on); if (host) host->SetEnabled(on); return 0;
    case 19: if (host) host->SetWordWrap(on); return 0;
    case 20: option20 = value; return 0;
    case 21: if (host) host->SetRichText(on); return 0;
    case 22: if (host) host->SetDragAllowed(on); return 0;
    case 23:
      redrawLocked = on;
      if (controlWindow && IsVisible()) Send(WM_SETREDRAW, on ? 0 : 1, 0);
      return 0;
    case 24: if (host) host->SetAcceptsDrops(on); return 0;
    default: return 1;
  }
}

sLONG NativeTextEdit::GetOption(sLONG code) const {
  const DWORD st = settings.style;
  switch (code) {
    case 1: return sLONG(st & ES_MULTILINE);
    case 2: return sLONG(st & WS_VSCROLL);
    case 3: return sLONG(st & ES_AUTOVSCROLL);
    case 4: return sLONG(st & WS_HSCROLL);
    case 5: return sLONG(st & ES_AUTOHSCROLL);
    case 6: return sLONG(settings.exStyle & WS_EX_LEFTSCROLLBAR);
    case 7: return settings.transparent;
    case 8: return sLONG(st & ES_WANTRETURN);
    case 9: return sLONG(settings.exStyle & (WS_EX_RTLREADING | WS_EX_RIGHT));
    case 10: return sLONG(st & ES_PASSWORD);
    case 11: return sLONG(st & ES_READONLY);
    case 12: return sLONG(st & ES_SUNKEN);
    case 13: return settings.option13;
    case 15: return sLONG(st & ES_NOHIDESEL);
    case 16: return settings.autoUrl;
    case 17: return settings.option17;
    case 18: return (st & WS_DISABLED) ? 0 : 1;
    case 19: return host && host->IsWordWrap();
    case 20: return option20;
    case 21: return host && host->IsRichText();
    case 22: return host && host->IsDragAllowed();
    case 23: return redrawLocked;
    case 24: return host && host->AcceptsDrops();
    default: return 1;
  }
}

// ---- Drawing and the window's region

void NativeTextEdit::DrawInto(HDC dc) {
  if (!controlWindow || !(settings.style & WS_VISIBLE) || !host) return;
  Send(EM_SETZOOM, WPARAM(settings.zoomNumerator), settings.zoomDenominator);
  RECT w;
  GetWindowRect(controlWindow, &w);
  POINT tl{w.left, w.top};
  if (parentWindow) ScreenToClient(parentWindow, &tl);
  const int width = w.right - w.left, height = w.bottom - w.top;
  RECT inner{0, 0, width, height};
  const DWORD windowStyle = DWORD(GetWindowLongA(controlWindow, GWL_STYLE));
  const auto& m = GetTextHostMetrics();
  if (windowStyle & WS_VSCROLL) {
    if (settings.exStyle & WS_EX_LEFTSCROLLBAR) inner.left += m.verticalScrollWidth;
    else inner.right -= m.verticalScrollWidth;
  }
  if (windowStyle & WS_HSCROLL) inner.bottom -= m.horizontalScrollHeight;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  if (settings.transparent) {
    BitBlt(memory, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, dc, tl.x + inner.left,
           tl.y + inner.top, SRCCOPY);
  } else {
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, GetStockObject(WHITE_BRUSH));
  }
  // The scroll bars (the window has no bars of the window server): a track framed in the
  // shadow colour, and a thumb where the scroll information puts it.
  if (windowStyle & (WS_VSCROLL | WS_HSCROLL)) {
    HBRUSH track = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    auto bar = [&](RECT r, int which) {
      FillRect(memory, &r, track);
      FrameRect(memory, &r, edge);
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      GetScrollInfo(controlWindow, which, &si);
      const bool vertical = which == SB_VERT;
      const int length = vertical ? r.bottom - r.top : r.right - r.left;
      const int range = si.nMax - si.nMin + 1;
      if (range <= 1 || si.nPage == 0 || int(si.nPage) >= range || length < 12) return;
      const int thumb = std::max(8, int(int64_t(length) * si.nPage / range));
      const int at = int(int64_t(length - thumb) * (si.nPos - si.nMin) / std::max<int>(range - int(si.nPage), 1));
      RECT t = vertical ? RECT{r.left + 2, r.top + at + 2, r.right - 2, r.top + at + thumb - 2}
                        : RECT{r.left + at + 2, r.top + 2, r.left + at + thumb - 2, r.bottom - 2};
      FillRect(memory, &t, edge);
    };
    if (windowStyle & WS_VSCROLL)
      bar(settings.exStyle & WS_EX_LEFTSCROLLBAR ? RECT{0, 0, inner.left, inner.bottom} : RECT{inner.right, 0, width, inner.bottom},
          SB_VERT);
    if (windowStyle & WS_HSCROLL) bar(RECT{inner.left, inner.bottom, inner.right, height}, SB_HORZ);
    DeleteObject(edge);
    DeleteObject(track);
  }
  host->DrawInto(memory, inner, nullptr);
  if (settings.style & ES_SUNKEN) host->DrawSunkenBorder(controlWindow, memory);
  BitBlt(dc, tl.x, tl.y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void NativeTextEdit::SetUpdateClip(const RECT* rect) {
  if (rect) {
    if (updateClip && std::memcmp(updateClip, rect, sizeof *rect) == 0) return;
    if (!updateClip) updateClip = new RECT;
    *updateClip = *rect;
    ++regionChanges;
  } else if (updateClip) {
    delete updateClip;
    updateClip = nullptr;
    ++regionChanges;
  }
  UpdateWindowRegion(false);
}

void NativeTextEdit::UpdateWindowRegion(bool force) {
  if ((regionChanges == 0 && !force) || !controlWindow || !GetParent(controlWindow)) return;
  if (updateClip) {
    RECT own;
    GetClientRect(controlWindow, &own);
    RECT in{std::max(own.left, updateClip->left), std::max(own.top, updateClip->top),
            std::min(own.right, updateClip->right), std::min(own.bottom, updateClip->bottom)};
    if (in.right <= in.left || in.bottom <= in.top) in = RECT();
    SetWindowRgn(controlWindow, CreateRectRgn(in.left, in.top, in.right, in.bottom), 0);
  } else {
    SetWindowRgn(controlWindow, nullptr, 0);
  }
  regionChanges = 0;
}

// ---- Host notifications

int NativeTextEdit::OnHostNotify(DWORD code, void* notification, HWND window, CTxtWinHost* notifier) {
  NativeTextEdit* engine = window ? reinterpret_cast<NativeTextEdit*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
  if (!engine && !window) {
    // Windowless: the engine whose host it is.
    for (NativeTextEdit* e : windowlessEngines())
      if (e->host == notifier) engine = e;
  }
  if (!engine) return code == kTextDropNotification ? 1 : 0;
  if (code == EN_LINK && notification) {
    const auto* link = static_cast<const ENLINK*>(notification);
    if (link->msg != WM_LBUTTONDOWN) return 0;
    if (engine->linksNeedControl && !(link->wParam & MK_CONTROL)) return 0;
    // The link's text in the 1002 units the buffer holds, never half a character.
    constexpr LONG kLinkUnits = 1002;
    std::u16string text(size_t(kLinkUnits), u'\0');
    TEXTRANGEW range;
    range.chrg.cpMin = link->chrg.cpMin;
    range.chrg.cpMax = std::min<LONG>(link->chrg.cpMax, link->chrg.cpMin + kLinkUnits - 1);
    range.lpstrText = text.data();
    LRESULT n = engine->Send(EM_GETTEXTRANGE, 0, LPARAM(&range));
    n = std::clamp<LRESULT>(n, 0, kLinkUnits - 1);
    if (n > 0 && n == kLinkUnits - 1 && (text[size_t(n) - 1] & 0xFC00) == 0xD800) --n;
    text.resize(size_t(n));
    ShellExecuteW(nullptr, nullptr, text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
  }
  if (code == kTextDropNotification && notification) {
    const auto* drop = static_cast<const VTextDropNotification*>(notification);
    if (!engine->dropCallback) return 1;
    // The drop target's kinds 2 (RTF), 3 (UTF-16) and 1 (8-bit) are the callback's 1, 2 and 3.
    const sLONG kind = drop->kind == 2 ? 1 : drop->kind == 3 ? 2 : 3;
    const VPoint point(drop->x, drop->y);
    const sLONG taken = engine->dropCallback(engine, drop->text, drop->length, kind, point, engine->dropCallbackData);
    return taken ? 0 : 1;
  }
  return 0;
}

// ---- Text and RTF

void NativeTextEdit::SetStyledText(const uint8_t* bytes, sLONG count, bool intoSelection) {
  if (!intoSelection) {
    StreamCookie cookie;
    cookie.block = const_cast<uint8_t*>(bytes);
    cookie.count = std::max<sLONG>(count, 0);
    EDITSTREAM stream;
    stream.dwCookie = uintptr_t(&cookie);
    stream.pfnCallback = ReadBlock;
    Send(EM_STREAMIN, SF_RTF, LPARAM(&stream));
    return;
  }
  std::vector<char> buffer(bytes, bytes + std::max<sLONG>(count, 0));
  buffer.push_back(0);
  buffer.push_back(0);
  SETTEXTEX how;
  how.flags = ST_KEEPUNDO | ST_SELECTION;
  how.codepage = CP_ACP;
  Send(EM_SETTEXTEX, WPARAM(&how), LPARAM(buffer.data()));
}

void NativeTextEdit::StreamOut(NativeTextEdit& engine, NativeTextBlock& block, WPARAM format) {
  StreamCookie cookie;
  cookie.block = block.bytes.empty() ? nullptr : block.bytes.data();
  cookie.capacity = sLONG(block.bytes.size());
  EDITSTREAM stream;
  stream.dwCookie = uintptr_t(&cookie);
  stream.pfnCallback = WriteBlock;
  engine.Send(EM_STREAMOUT, format, LPARAM(&stream));
  block.count = cookie.count;
}

void NativeTextEdit::GetStyledText(VString& target, sLONG from, sLONG to) {
  target.Clear();
  const sLONG characters = GetLength(3);
  const bool whole = from == 0 && (to == -1 || to >= characters);
  NativeTextBlock block;
  block.bytes.resize(size_t(GetLength(1) + 2));
  sLONG start = 0, end = 0;
  if (!whole) {
    GetSelection(start, end);
    SetSelection(from, to);
    block.bytes.resize(size_t(std::max<sLONG>(GetLength(1), 0) + 2));
  }
  StreamCookie cookie;
  cookie.block = block.bytes.data();
  cookie.capacity = sLONG(block.bytes.size());
  EDITSTREAM stream;
  stream.dwCookie = uintptr_t(&cookie);
  stream.pfnCallback = WriteBlock;
  Send(EM_STREAMOUT, whole ? SF_RTF : (SF_RTF | SFF_SELECTION), LPARAM(&stream));
  if (!whole) SetSelection(start, end);
  sLONG n = std::min(cookie.position, cookie.capacity);
  if (n > 0 && block.bytes[size_t(n) - 1] == 0) --n;
  target.FromBlockInCharSet(block.bytes.data(), 0, n, 1, nullptr);
}

void NativeTextEdit::SetText(const UniChar* characters, bool intoSelection) {
  const bool locked = !redrawLocked;
  if (locked) SetOption(23, 1);
  CHARFORMAT2W defaults{};
  defaults.size = sizeof defaults;
  if (!intoSelection) Send(EM_GETCHARFORMAT, SCF_DEFAULT, LPARAM(&defaults));
  SETTEXTEX how;
  how.flags = intoSelection ? (ST_KEEPUNDO | ST_SELECTION) : ST_KEEPUNDO;
  how.codepage = CP_UTF16;
  Send(EM_SETTEXTEX, WPARAM(&how), LPARAM(characters));
  if (!intoSelection) {
    defaults.mask &= ~(CFM_LCID | CFM_LINK);
    Send(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&defaults));
  }
  if (locked) {
    SetOption(23, 0);
    if (host) host->TxInvalidateRect(nullptr, 1);
  }
}

void NativeTextEdit::SetTextBlock(sLONG count, const void* bytes, bool intoSelection) {
  std::u16string text(size_t(std::max<sLONG>(count, 0) / 2), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes, text.size() * 2);
  SetText(reinterpret_cast<const UniChar*>(text.c_str()), intoSelection);
}

void NativeTextEdit::GetText(NativeTextBlock& block, sLONG from, sLONG to) {
  GETTEXTEX how;
  how.flags = GT_DEFAULT;
  how.codepage = CP_UTF16;
  if (from == 0 && to == -1) {
    how.cb = uint32_t(std::max<size_t>(block.bytes.size(), 2));
    if (block.bytes.size() < 2) block.bytes.resize(2);
    const LRESULT c = Send(EM_GETTEXTEX, WPARAM(&how), LPARAM(block.bytes.data()));
    block.count = sLONG(2 * c);
    return;
  }
  if (to <= from) return;  // an empty range writes nothing
  const sLONG size = GetLength(2) + 2;
  std::vector<uint8_t> whole(size_t(std::max<sLONG>(size, 0)));
  LRESULT c = 0;
  if (size > 2) {
    how.cb = uint32_t(size);
    c = Send(EM_GETTEXTEX, WPARAM(&how), LPARAM(whole.data()));
  }
  const sLONG bytes = std::max<sLONG>(std::min<sLONG>(sLONG(2 * c - 2 * from), 2 * (to - from) + 2), 0);
  block.bytes.assign(whole.begin() + std::min<ptrdiff_t>(2 * from, ptrdiff_t(whole.size())),
                     whole.begin() + std::min<ptrdiff_t>(2 * from + bytes, ptrdiff_t(whole.size())));
  block.bytes.resize(size_t(bytes) + 2);
  block.count = sLONG(block.bytes.size());
  block.bytes[size_t(block.count) - 2] = 0;
  block.bytes[size_t(block.count) - 1] = 0;
  if (block.count > 1) block.count -= 2;
  // The range's characters and no more.
  block.count = std::min<sLONG>(block.count, 2 * (to - from));
}

void NativeTextEdit::GetText8(char* buffer) {
  GETTEXTEX how;
  how.cb = uint32_t(GetLength(4) + 2);
  how.flags = GT_DEFAULT;
  how.codepage = CP_ACP;
  Send(EM_GETTEXTEX, WPARAM(&how), LPARAM(buffer));
}

void NativeTextEdit::StreamInText(const uint8_t* bytes, sLONG count) {
  StreamCookie cookie;
  cookie.block = const_cast<uint8_t*>(bytes);
  cookie.count = bytes ? std::max<sLONG>(count, 0) : 0;
  EDITSTREAM stream;
  stream.dwCookie = uintptr_t(&cookie);
  stream.pfnCallback = ReadBlock;
  Send(EM_STREAMIN, SF_TEXT, LPARAM(&stream));
}

void NativeTextEdit::StreamOutText(NativeTextBlock& block) { StreamOut(*this, block, SF_TEXT); }
void NativeTextEdit::StreamOutStyledText(NativeTextBlock& block, bool selectionOnly) {
  StreamOut(*this, block, selectionOnly ? (SF_RTF | SFF_SELECTION) : SF_RTF);
}

void NativeTextEdit::StreamInStyledText(sLONG count, const void* bytes) {
  SetStyledText(static_cast<const uint8_t*>(bytes), count, false);
}

sLONG NativeTextEdit::GetLength(sLONG kind) {
  switch (kind) {
    case 1: {
      NativeTextBlock counting;
      StreamOut(*this, counting, SF_RTF);
      return counting.count;
    }
    case 2: {
      GETTEXTLENGTHEX how;
      how.flags = GTL_NUMBYTES;
      how.codepage = CP_UTF16;
      return sLONG(Send(EM_GETTEXTLENGTHEX, WPARAM(&how), 0));
    }
    case 3:
    case 4: {
      GETTEXTLENGTHEX how;
      how.flags = GTL_DEFAULT;
      how.codepage = CP_ACP;
      return sLONG(Send(EM_GETTEXTLENGTHEX, WPARAM(&how), 0));
    }
    default: return 0;
  }
}

bool NativeTextEdit::FindText(const VString& string, sLONG& start, sLONG& end, sLONG options) {
  std::u16string needle(size_t(std::max<sLONG>(string.GetLength(), 0)) + 1, u'\0');
  string.ToUniCString(reinterpret_cast<UniChar*>(needle.data()), sLONG(needle.size()));
  needle.resize(std::char_traits<char16_t>::length(needle.c_str()));
  FINDTEXTEXW find;
  find.chrg.cpMin = 0;
  find.chrg.cpMax = -1;
  find.lpstrText = needle.c_str();
  WPARAM flags = FR_DOWN;
  if (options & 0x1) flags |= FR_MATCHCASE;
  if (options & 0x2) flags |= FR_WHOLEWORD;
  Send(EM_FINDTEXTEXW, flags, LPARAM(&find));
  if (find.chrgText.cpMax <= find.chrgText.cpMin) return false;
  start = find.chrgText.cpMin;
  end = find.chrgText.cpMax;
  return true;
}

// ---- Selection and positions

void NativeTextEdit::GetSelection(sLONG& start, sLONG& end, sLONG* startActive) {
  CHARRANGE r;
  Send(EM_EXGETSEL, 0, LPARAM(&r));
  start = r.cpMin;
  end = r.cpMax;
  // The services offer no document interface: the active end is the end.
  if (startActive) *startActive = 0;
}

void NativeTextEdit::SetSelection(sLONG start, sLONG end) {
  sLONG s = 0, e = 0;
  GetSelection(s, e);
  if (s == start && e == end) return;
  Send(EM_SETSEL, WPARAM(start), LPARAM(end));
}

void NativeTextEdit::SelectAll() { Send(EM_SETSEL, 0, -1); }

void NativeTextEdit::ScrollToSelection(bool end) {
  sLONG s = 0, e = 0;
  GetSelection(s, e);
  const LRESULT line = Send(EM_EXLINEFROMCHAR, 0, end ? e : s);
  POINT zero;
  Send(EM_SETSCROLLPOS, 0, LPARAM(&zero));
  Send(EM_LINESCROLL, 0, line);
}

sLONG NativeTextEdit::CharFromPoint(sLONG x, sLONG y) {
  POINT p{x, y};
  return sLONG(Send(EM_CHARFROMPOS, 0, LPARAM(&p)));
}

void NativeTextEdit::PointFromChar(sLONG index, sLONG& x, sLONG& y) {
  POINT p;
  Send(EM_POSFROMCHAR, WPARAM(&p), index);
  x = p.x;
  y = p.y;
}

sLONG NativeTextEdit::GetFirstVisibleChar() {
  Send(EM_GETFIRSTVISIBLELINE, 0, 0);
  POINT origin;
  RECT r;
  Send(EM_GETRECT, 0, LPARAM(&r));
  origin = POINT{r.left, r.top};
  return sLONG(Send(EM_CHARFROMPOS, 0, LPARAM(&origin)));
}

sLONG NativeTextEdit::GetLineCount() { return sLONG(Send(EM_GETLINECOUNT, 0, 0)); }

// ---- Character formats

double NativeTextEdit::SizeFactor() const { return double(MulDivRound(20, 72, CTxtWinHost::ScreenResolutionY())); }

void NativeTextEdit::ReadCharFormat(CHARFORMAT2W& format, bool selection) {
  std::memset(&format, 0, sizeof format);
  format.size = sizeof format;
  if (selection) {
    Send(EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
    return;
  }
  sLONG s = 0, e = 0;
  GetSelection(s, e);
  SelectAll();
  Send(EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  SetSelection(s, e);
}

void NativeTextEdit::SetEffect(uint32_t mask, bool flag, bool selection) {
  CHARFORMATW f;
  f.dwMask = mask;
  f.dwEffects = flag ? mask : 0;
  Send(EM_SETCHARFORMAT, selection ? SCF_SELECTION : SCF_ALL, LPARAM(&f));
}

sLONG NativeTextEdit::GetEffect(uint32_t mask, bool selection) {
  CHARFORMAT2W f;
  ReadCharFormat(f, selection);
  if (!(f.mask & mask)) return 2;
  return (f.effects & mask) ? 1 : 0;
}

void NativeTextEdit::SetSelectionColor(COLORREF colour) {
  CHARFORMATW f;
  f.dwMask = CFM_COLOR;
  f.crTextColor = colour;
  Send(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
}

void NativeTextEdit::SetAllColor(COLORREF colour) {
  CHARFORMAT2W f{};
  f.size = sizeof f;
  f.mask = CFM_COLOR;
  f.textColor = colour;
  Send(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&f));
}

void NativeTextEdit::SetSelectionAutoColor() {
  CHARFORMATW f;
  f.dwMask = CFM_COLOR;
  f.dwEffects = CFE_AUTOCOLOR;
  Send(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
}

void NativeTextEdit::SetAllAutoColor() {
  CHARFORMATW f;
  f.dwMask = CFM_COLOR;
  f.dwEffects = CFE_AUTOCOLOR;
  Send(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&f));
}

void NativeTextEdit::SetBack(COLORREF colour, bool selection) {
  CHARFORMAT2W f{};
  f.size = sizeof f;
  f.mask = CFM_BACKCOLOR;
  f.backColor = colour;
  Send(EM_SETCHARFORMAT, selection ? SCF_SELECTION : SCF_ALL, LPARAM(&f));
}

sLONG NativeTextEdit::GetColor(COLORREF& colour, bool back, bool selection) {
  CHARFORMAT2W f;
  ReadCharFormat(f, selection);
  if (!(f.mask & (back ? CFM_BACKCOLOR : CFM_COLOR))) return 1;
  if (back) colour = (f.effects & CFE_AUTOBACKCOLOR) ? GetSysColor(COLOR_WINDOW) : f.backColor;
  else colour = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.textColor;
  return 0;
}

void NativeTextEdit::SetFont(const char* name, double size, sLONG charset, bool all) {
  CHARFORMATW f;
  if (name) {
    // The face in the 32 units of the format: a longer name is cut at a character.
    const std::u16string face = TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    const size_t n = std::min<size_t>(face.size(), 31);
    for (size_t i = 0; i < n; ++i) f.szFaceName[i] = face[i];
    f.dwMask |= CFM_FACE;
    f.bPitchAndFamily = 0;
  }
  if (size != -1) {
    f.dwMask |= CFM_SIZE;
    f.yHeight = int32_t(size * SizeFactor());
  }
  if (charset != -1) {
    f.dwMask |= CFM_CHARSET;
    f.bCharSet = uint8_t(charset);
  }
  if (all && f.dwMask & CFM_CHARSET) {
    CHARFORMAT2W now{};
    now.size = sizeof now;
    Send(EM_GETCHARFORMAT, 4, LPARAM(&now));
    if ((now.mask & CFM_CHARSET) && now.charSet == SYMBOL_CHARSET) f.bCharSet = SYMBOL_CHARSET;
  }
  if (!f.dwMask) return;
  Send(EM_SETCHARFORMAT, all ? SCF_ALL : SCF_SELECTION, LPARAM(&f));
}

void NativeTextEdit::SetSelectionFont(const char* name, double size, sLONG charset) { SetFont(name, size, charset, false); }
void NativeTextEdit::SetAllFont(const char* name, double size, sLONG charset) { SetFont(name, size, charset, true); }

sLONG NativeTextEdit::GetFont(std::string* name, double* size, sLONG* charset, bool selection) {
  CHARFORMAT2W f;
  ReadCharFormat(f, selection);
  sLONG result = 0;
  if (name) {
    if (f.mask & CFM_FACE) {
      size_t n = 0;
      while (n < 32 && f.faceName[n]) ++n;
      *name = TextServicesToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(f.faceName), n));
    } else {
      result = 1;
    }
  }
  if (size) {
    if (f.mask & CFM_SIZE) *size = double(sLONG(f.height / sLONG(SizeFactor())));
    else result = 1;
  }
  if (charset) {
    if (f.mask & CFM_CHARSET) *charset = f.charSet;
    else result = 1;
  }
  return result;
}

sLONG NativeTextEdit::GetAttributes(std::string* name, double* size, sLONG* bold, sLONG* italic, sLONG* underline,
                                    sLONG* strikeout, COLORREF* textColor, COLORREF* backColor, sLONG* alignment,
                                    sLONG which) {
  CHARFORMAT2W f;
  ReadCharFormat(f, true);
  sLONG mixed = 0;
  auto flag = [&](sLONG bit, uint32_t mask, sLONG* out) {
    if (!(which & bit) || !out) return;
    if (f.mask & mask) *out = (f.effects & mask) ? 1 : 0;
    else mixed |= bit;
  };
  if (which & 0x1 && name) {
    if (f.mask & CFM_FACE) {
      size_t n = 0;
      while (n < 32 && f.faceName[n]) ++n;
      *name = TextServicesToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(f.faceName), n));
    } else {
      mixed |= 0x1;
    }
  }
  if (which & 0x2 && size) {
    if (f.mask & CFM_SIZE) *size = f.height / SizeFactor();
    else mixed |= 0x2;
  }
  flag(0x4, CFM_BOLD, bold);
  flag(0x8, CFM_ITALIC, italic);
  flag(0x10, CFM_UNDERLINE, underline);
  flag(0x20, CFM_STRIKEOUT, strikeout);
  if (which & 0x40 && textColor) {
    if (f.mask & CFM_COLOR) *textColor = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.textColor;
    else mixed |= 0x40;
  }
  if (which & 0x100 && backColor) {
    if (f.mask & CFM_BACKCOLOR) *backColor = (f.effects & CFE_AUTOBACKCOLOR) ? GetSysColor(COLOR_WINDOW) : f.backColor;
    else mixed |= 0x100;
  }
  if (which & 0x80 && alignment) {
    const sLONG a = GetAlignment();
    if (a == 4) mixed |= 0x80;
    else *alignment = a;
  }
  return mixed;
}

void NativeTextEdit::SetAttributes(const char* name, double size, sLONG bold, sLONG italic, sLONG underline,
                                   sLONG strikeout, COLORREF textColor, COLORREF backColor, sLONG alignment, sLONG which) {
  CHARFORMAT2W f{};
  f.size = sizeof f;
  if (which & 0x1 && name) {
    const std::u16string face = TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    for (size_t i = 0; i < face.size() && i < 31; ++i) f.faceName[i] = face[i];
    f.mask |= CFM_FACE;
  }
  if (which & 0x2) {
    f.mask |= CFM_SIZE;
    f.height = int32_t(size * SizeFactor());
  }
  auto effect = [&](sLONG bit, uint32_t mask, sLONG value) {
    if (!(which & bit)) return;
    f.mask |= mask;
    if (value) f.effects |= mask;
  };
  effect(0x4, CFM_BOLD, bold);
  effect(0x8, CFM_ITALIC, italic);
  effect(0x10, CFM_UNDERLINE, underline);
  effect(0x20, CFM_STRIKEOUT, strikeout);
  if (which & 0x40) {
    f.mask |= CFM_COLOR;
    f.textColor = textColor;
  }
  if (which & 0x100) {
    f.mask |= CFM_BACKCOLOR;
    f.backColor = backColor;
  }
  if (f.mask) Send(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
  if (which & 0x80) SetAlignment(alignment, true);
}

// ---- Paragraphs

void NativeTextEdit::SetAlignment(sLONG kind, bool selectionOnly) {
  PARAFORMAT p{};
  p.size = sizeof p;
  p.mask = PFM_ALIGNMENT;
  switch (kind) {
    case 1: p.alignment = PFA_LEFT; break;
    case 2: p.alignment = PFA_RIGHT; break;
    case 3: p.alignment = PFA_CENTER; break;
    case 5: p.alignment = PFA_JUSTIFY; break;
    default: p.alignment = 0; break;
  }
  if (rightToLeftDevice && (p.alignment == PFA_LEFT || p.alignment == PFA_RIGHT))
    p.alignment = p.alignment == PFA_LEFT ? PFA_RIGHT : PFA_LEFT;
  if (selectionOnly) {
    Send(EM_SETPARAFORMAT, 0, LPARAM(&p));
    return;
  }
  sLONG s = 0, e = 0;
  GetSelection(s, e);
  SelectAll();
  Send(EM_SETPARAFORMAT, 0, LPARAM(&p));
  SetSelection(s, e);
}

sLONG NativeTextEdit::GetAlignment() {
  PARAFORMAT p{};
  p.size = sizeof p;
  Send(EM_GETPARAFORMAT, 0, LPARAM(&p));
  if (!(p.mask & PFM_ALIGNMENT)) return 4;
  sLONG a = 0;
  switch (p.alignment) {
    case PFA_LEFT: a = 1; break;
    case PFA_RIGHT: a = 2; break;
    case PFA_CENTER: a = 3; break;
    case PFA_JUSTIFY: a = 5; break;
    default: a = 0; break;
  }
  if (rightToLeftDevice && (a == 1 || a == 2)) a = a == 1 ? 2 : 1;
  return a;
}

void NativeTextEdit::SetBullets(bool on, sLONG offset) {
  PARAFORMAT p{};
  p.size = sizeof p;
  Send(EM_GETPARAFORMAT, 0, LPARAM(&p));
  if (on) {
    p.numbering = PFN_BULLET;
    p.mask = PFM_NUMBERING;
    if (p.offset == 0 && offset != 0) {
      p.offset = offset;
      p.mask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    }
  } else {
    p.numbering = 0;
    p.offset = 0;
    p.startIndent = 0;
    p.mask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
  }
  Send(EM_SETPARAFORMAT, 0, LPARAM(&p));
}

// ---- Commands, view and limits

void NativeTextEdit::SetBackgroundColor(COLORREF colour) {
  settings.backgroundColor = colour;
  Send(EM_SETBKGNDCOLOR, 0, LPARAM(colour));
}

void NativeTextEdit::SetMaxLength(sLONG count) {
  settings.maxLength = count;
  Send(EM_EXLIMITTEXT, 0, count);
}

void NativeTextEdit::SetZoom(sLONG numerator, sLONG denominator) {
  settings.zoomNumerator = numerator;
  settings.zoomDenominator = denominator;
  Send(EM_SETZOOM, WPARAM(numerator), denominator);
}

void NativeTextEdit::GetZoom(sLONG* numerator, sLONG* denominator) {
  int n = 0, d = 0;
  Send(EM_GETZOOM, WPARAM(&n), LPARAM(&d));
  if (numerator) *numerator = settings.zoomNumerator = n;
  if (denominator) *denominator = settings.zoomDenominator = d;
}

void NativeTextEdit::InsetFormatRect(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  RECT r;
  Send(EM_GETRECT, 0, LPARAM(&r));
  r.left += left;
  r.top += top;
  r.right -= right;
  r.bottom -= bottom;
  Send(EM_SETRECT, 0, LPARAM(&r));
}

void NativeTextEdit::ScrollLines(sLONG delta) {
  scrolled = 1;
  Send(EM_LINESCROLL, 0, LPARAM(int16_t(-delta)));
}

void NativeTextEdit::Scroll(sLONG delta, sLONG unit) {
  if (unit != 0 && unit != 1 && unit != 3) return;
  POINT p;
  Send(EM_GETSCROLLPOS, 0, LPARAM(&p));
  p.x += -delta * (unit == 1 ? 1 : 16);
  scrolled = 1;
  Send(EM_SETSCROLLPOS, 0, LPARAM(&p));
}

void NativeTextEdit::Draw(HDC dc, const RECT& rect, const RECT* update) {
  if (host) host->DrawInto(dc, rect, update ? update : &rect);
}

void NativeTextEdit::Print(HDC dc, const RECT& rect, const RECT* update) {
  if (!host) return;
  RECT bounds = rect, area = update ? *update : rect;
  Send(EM_SETZOOM, WPARAM(settings.zoomNumerator), settings.zoomDenominator);
  SIZE saved;
  host->TxGetExtent(&saved);
  const int dx = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1), dy = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
  host->SetExtent(SIZE{(rect.right - rect.left) * 2540 / dx, (rect.bottom - rect.top) * 2540 / dy}, true);
  const sLONG a = GetAlignment();
  bool changed = false;
  if (a == 2 && !GetOption(19) && GetLength(3) > 0) {
    NativeTextBlock last;
    const sLONG n = GetLength(3);
    GetText(last, n - 1, n);
    if (last.count >= 2 && last.bytes[0] == 0x20 && last.bytes[1] == 0) {
      // A right-aligned line that ends in a space: left-aligned, placed so that it ends at the edge.
      sLONG w = 0, h = 0;
      GetNaturalSize(w, h, dc, false);
      SetAlignment(1, false);
      changed = true;
      bounds.left = bounds.right - w;
      area.left = area.right - w;
    }
  }
  host->DrawInto(dc, bounds, &area);
  if (changed) SetAlignment(a, false);
  host->SetExtent(saved, true);
}

void NativeTextEdit::GetNaturalSize(sLONG& width, sLONG& height, HDC dc, bool fitLines) {
  if (!host) return;
  Send(EM_SETZOOM, WPARAM(settings.zoomNumerator), settings.zoomDenominator);
  RECT r;
  Send(EM_GETRECT, 0, LPARAM(&r));
  width = r.right - r.left;
  height = fitLines ? r.bottom - r.top : 1;
  HDC use = dc ? dc : GetDC(nullptr);
  if (fitLines) {
    FitLines(width, height, use);
  } else {
    LONG w = width, h = height;
    const SIZE extent{width, 1};
    host->GetServices()->TxGetNaturalSize(DVASPECT_CONTENT, use, nullptr, TXTNS_FITTOCONTENT, &extent, &w, &h);
    width = w;
    height = h;
  }
  if (!dc) ReleaseDC(nullptr, use);
}

void NativeTextEdit::FitLines(sLONG& width, sLONG& height, HDC dc) {
  ITextServices* services = host->GetServices();
  const int y = CTxtWinHost::ScreenResolutionY();
  auto ask = [&](LONG h, DWORD mode, LONG& w) {
    LONG ww = width, hh = h;
    const SIZE extent{width, 1};
    services->TxGetNaturalSize(DVASPECT_CONTENT, dc, nullptr, mode, &extent, &ww, &hh);
    w = ww;
    return hh;
  };
  LONG w = width;
  const LONG full = MulDivRound(ask(height, TXTNS_FITTOCONTENT, w), 72, y);
  const LONG target = ask(height, TXTNS_ROUNDTOLINE, w);
  const LONG single = ask(1, TXTNS_ROUNDTOLINE, w);
  if (height >= full) {
    height = full;
    width = w;
    return;
  }
  LONG result = target;
  if (target != single) {
    LONG low = single, mid = (single + target + 1) / 2;
    for (int guard = 0; guard < 64; ++guard) {
      const LONG got = ask(mid, TXTNS_ROUNDTOLINE, w);
      if (got < target) {
        low = mid;
        mid = (mid + target + 1) / 2;
      } else if (got > target) {
        result = target;
        break;
      } else {
        if (mid == low + 1) {
          result = mid;
          break;
        }
        mid = (mid + low + 1) / 2;
      }
    }
  }
  height = std::min(result, full);
  width = w;
}

void NativeTextEdit::MeasureOnDevice(sLONG& width, sLONG& height, HDC dc) {
  width = height = 0;
  if (!host || !dc) return;
  const int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
  const int oldMap = SetMapMode(dc, MM_TEXT);
  RECT r;
  Send(EM_GETRECT, 0, LPARAM(&r));
  LONG w = r.right - r.left;
  if (w == 32000) w = 100000;
  const int dpi = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
  w = MulDivRound(w, dpi, 96);
  LONG h = 1;
  const SIZE extent{w, 1};
  host->GetServices()->TxGetNaturalSize(DVASPECT_CONTENT, dc, nullptr, TXTNS_FITTOCONTENT, &extent, &w, &h);
  width = std::max<sLONG>(sLONG(std::ceil(w * 96.0 / dpi)), 0);
  height = sLONG(std::ceil(h * 96.0 / dpi));
  SetMapMode(dc, oldMap);
  SetGraphicsMode(dc, oldMode);
}

// ---- Input routing

bool NativeTextEdit::IsRoutedKey(sLONG key) {
  const bool altGr = (GetKeyState(VK_LCONTROL) & 0x8000) && (GetKeyState(VK_RMENU) & 0x8000);
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) && !altGr;
  if ((key >= 0x21 && key <= 0x28) || (key >= 0x2D && key <= 0x2F) || (key >= 0x70 && key <= 0x87)) return true;
  if (!control) return false;
  return (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xC0) ||
         (key >= 0xDB && key <= 0xDF) || key == 0xE2 || key == 0x2C || key == 0x3A || key == 0x3B;
}

bool NativeTextEdit::IsNavigationChar(uBYTE code) {
  return code == 1 || code == 4 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}

bool NativeTextEdit::IsControlChar(uBYTE code) {
  switch (code) {
    case 1: case 4: case 5: case 8: case 11: case 12: case 16: case 27: case 28: case 29: case 30: case 31: case 127:
      return true;
    default: return false;
  }
}

sLONG NativeTextEdit::ControlCharToVirtualKey(uBYTE code) {
  switch (code) {
    case 1: return VK_HOME;
    case 4: return VK_END;
    case 5: return VK_HELP;
    case 8: return VK_BACK;
    case 11: return VK_PRIOR;
    case 12: return VK_NEXT;
    case 27: return VK_ESCAPE;
    case 28: return VK_LEFT;
    case 29: return VK_RIGHT;
    case 30: return VK_UP;
    case 31: return VK_DOWN;
    case 127: return VK_DELETE;
    default: return 0;
  }
}

bool NativeTextEdit::PostToHost(const MSG& message) {
  if (message.message == WM_DEADCHAR) return true;
  const bool character = message.message == WM_CHAR || message.message == WM_SYSCHAR;
  if (!(keyFilterMode & 0x1) && character && (keyFilterMode & 0x4) && (keyFilterMask & 0x4)) {
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000, alt = GetKeyState(VK_MENU) & 0x8000,
               control = GetKeyState(VK_CONTROL) & 0x8000;
    const sLONG modifiers = (shift ? 0x200 : 0) | (alt ? 0x800 : 0) | (control ? 0x100 : 0);
    const uBYTE raw = uBYTE(message.wParam & 0xFF);
    UniChar converted = raw;
    if (VIntlMgr* intl = GetDefaultIntlMgr()) {
      const UniChar unit = UniChar(message.wParam);
      const UniChar* from = &unit;
      uBYTE mac = raw;
      uBYTE* to = &mac;
      intl->UniCharToMac(&from, &to);
      converted = mac;
    }
    bool matched = keyFilterEntries.empty();
    for (const NativeKeyEntry& e : keyFilterEntries)
      if (e.character == converted && (e.modifiers == 0 || e.modifiers == -1 || (e.modifiers & modifiers))) matched = true;
    if (!matched && !IsNavigationChar(raw) && !control && !alt && owner) {
      owner->SetModifiedFlagFromTyping();
      modifiedCopy = 1;
    }
  }
  IEngineDelegate* delegate = VEngine::GetEngineDelegate();
  sLONG process = delegate ? delegate->GetEventCaptureProcess() : -1;
  if (process <= 0) process = creatorProcess;
  const MSG& first = character ? lastKeyDown : message;
  if (delegate) delegate->PostNativeEvent(ToNative(first), ToNative(message), 0, process);
  PostMessageA(message.hwnd, kControlWindowWakeUp, 0, 0);
  return true;
}

LRESULT NativeTextEdit::ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!VMemoryMgr::Get()) return DefWindowProcA(window, message, wParam, lParam);
  auto* engine = reinterpret_cast<NativeTextEdit*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!engine) return DefWindowProcA(window, message, wParam, lParam);
  const bool focused = GetFocus() == window;
  auto forward = [&](bool always) -> LRESULT {
    if (engine->host && (focused || always)) {
      const LRESULT r = engine->host->HandleMessage(window, message, wParam, lParam);
      if (r == S_MSG_KEY_IGNORED) return DefWindowProcA(window, message, wParam, lParam);
      return r;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  };
  auto current = [&]() {
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetMessageTime();
    const DWORD pos = GetMessagePos();
    m.pt = POINT{int16_t(pos & 0xFFFF), int16_t(pos >> 16)};
    return m;
  };
  switch (message) {
    case WM_KEYDOWN:
      engine->lastKeyDown = current();
      if (IsRoutedKey(sLONG(wParam))) engine->PostToHost(engine->lastKeyDown);
      return 0;
    case WM_KEYUP: return forward(false);
    case WM_CHAR:
    case WM_SYSCHAR: engine->PostToHost(current()); return 0;
    case WM_DEADCHAR: return 0;
    case WM_IME_COMPOSITION: engine->modifiedCopy = 1; return forward(false);
    case WM_IME_ENDCOMPOSITION:
      if (engine->reportEndComposition) engine->PostToHost(current());
      return forward(false);
    case WM_IME_REQUEST: return 0;  // no reconversion is offered
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (message != WM_LBUTTONUP) {
        if (IEngineDelegate* delegate = VEngine::GetEngineDelegate()) delegate->ActivateWindow(engine->parentWindow);
      }
      engine->PostToHost(current());
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &p);
      ScreenToClient(engine->parentWindow, &p);
      return SendMessageA(engine->parentWindow, message, wParam, MAKELPARAM(p.x, p.y));
    }
    case WM_MOUSEWHEEL: return SendMessageA(engine->parentWindow, message, wParam, lParam);
    case WM_MOUSEMOVE: return forward(false);
    case WM_PAINT: {
      const bool paints = GetWindowLongA(engine->parentWindow, 34) == 0 && !engine->redrawLocked &&
                          (focused || engine->scrolled);
      engine->scrolled = 0;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (paints && engine->host) {
        const bool none = ps.rcPaint.right == 0 && ps.rcPaint.bottom == 0;
        engine->host->HandleMessage(window, WM_PAINT, WPARAM(dc), none ? 0 : LPARAM(&ps.rcPaint));
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (engine->settings.style & ES_READONLY) {
        SetCursor(nullptr);
      } else if (engine->host) {
        POINT p;
        const DWORD pos = GetMessagePos();
        p = POINT{int16_t(pos & 0xFFFF), int16_t(pos >> 16)};
        ScreenToClient(window, &p);
        if (!engine->host->HitTest(nullptr, p)) SetCursor(nullptr);
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_NCPAINT:
    case WM_PRINT:
    case WM_PRINTCLIENT: engine->UpdateWindowRegion(false); return forward(false);
    case WM_MOVE:
    case WM_SIZE: engine->UpdateWindowRegion(true); return forward(true);
    case WM_HSCROLL:
    case WM_VSCROLL: engine->scrolled = 1; return forward(true);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_DISPLAYCHANGE:
    case WM_NCCALCSIZE:
    case WM_SYSCOMMAND: return forward(true);
    case WM_TIMER: return DefWindowProcA(window, message, wParam, 0);
    case WM_NOTIFY:
    case WM_NCDESTROY: return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY: {
      CTxtWinHost* h = engine->host;
      engine->host = nullptr;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      if (h) h->Release();
      return DefWindowProcA(window, message, wParam, lParam);
    }
    default: return forward(false);
  }
}

sLONG NativeTextEdit::HandleKey(const VKeyEventRecord& event) {
  if (event.fWhat == 4) {
    IEngineDelegate* delegate = VEngine::GetEngineDelegate();
    void* native = nullptr;
    VNativeMessage first, second;
    uBYTE flag = 0;
    if (delegate) delegate->GetCurrentNativeEvent(&native, &first, &second, &flag);
    if (native) {
      if (first.fMessage == sLONG(WM_KEYUP) && controlWindow && uint32_t(first.fWindow) == win32::GetWindowId(controlWindow)) Send(WM_KEYUP, WPARAM(uint32_t(first.fFirst)), first.fSecond);
      delegate->ReleaseNativeEvent(native);
    }
    return 0;
  }
  if (event.fWhat != 3 && event.fWhat != 5) return 0;
  const uBYTE code = uBYTE(event.fMessage & 0xFF);
  if (code == 13) {
    if (GetOption(8)) {
      Send(WM_KEYDOWN, 13, 0);
      Send(WM_CHAR, 13, 0);
      Send(WM_KEYUP, 13, 0);
    }
    Idle();
    return 0;
  }
  // The character in UTF-16, through the international settings.
  UniChar converted = code;
  if (replayCharacter) converted = replayCharacter;
  else if (code >= 0x80) {
    if (VIntlMgr* intl = GetDefaultIntlMgr()) converted = intl->MacCharToUni(code);
  }
  IEngineDelegate* delegate = VEngine::GetEngineDelegate();
  VNativeMessage first, second;
  void* native = OwnNativeEvent(delegate, first, second);
  const bool keyDown = native && (first.fMessage == sLONG(WM_KEYDOWN) || first.fMessage == sLONG(WM_SYSKEYDOWN));
  const bool charMessage = native && (second.fMessage == sLONG(WM_CHAR) || second.fMessage == sLONG(WM_SYSCHAR));
  if (native && (keyDown || charMessage)) {
    if (charMessage) {
      Send(UINT(second.fMessage), (IsControlChar(code) || converted == 8) ? WPARAM(uint32_t(second.fFirst)) : WPARAM(converted),
           second.fSecond);
    } else if (IsControlChar(code) || converted == 8) {
      Send(UINT(first.fMessage), WPARAM(uint32_t(first.fFirst)), first.fSecond);
    } else {
      Send(WM_CHAR, WPARAM(converted), 0);
    }
    delegate->ReleaseNativeEvent(native);
  } else {
    if (native) delegate->ReleaseNativeEvent(native);
    const sLONG key = IsControlChar(code) ? ControlCharToVirtualKey(code) : 0;
    if (key) {
      const bool modifiers = event.fModifiers & (0x100 | 0x200 | 0x800);
      BYTE saved[256];
      if (modifiers) {
        GetKeyboardState(saved);
        BYTE copy[256];
        std::memcpy(copy, saved, sizeof copy);
        if (event.fModifiers & 0x200) copy[VK_SHIFT] |= 0x80;
        if (event.fModifiers & 0x100) copy[VK_CONTROL] |= 0x80;
        if (event.fModifiers & 0x800) copy[VK_MENU] |= 0x80;
        SetKeyboardState(copy);
      }
      Send(WM_KEYDOWN, WPARAM(key), 0);
      if (modifiers) SetKeyboardState(saved);
    } else if (converted == 8) {
      Send(WM_KEYDOWN, 8, 0);
      Send(WM_CHAR, 8, 0);
      Send(WM_KEYUP, 8, 0);
    } else if (!IsControlChar(code)) {
      Send(WM_CHAR, WPARAM(converted), 0);
    }
  }
  Idle();
  return 0;
}

void* NativeTextEdit::OwnNativeEvent(IEngineDelegate* delegate, VNativeMessage& first, VNativeMessage& second) const {
  void* native = nullptr;
  uBYTE flag = 0;
  if (delegate) delegate->GetCurrentNativeEvent(&native, &first, &second, &flag);
  // Only the messages our control window posted are replayed; an event that came another way
  // carries the toolbox's record alone.
  if (native && (!controlWindow || uint32_t(first.fWindow) != win32::GetWindowId(controlWindow))) {
    delegate->ReleaseNativeEvent(native);
    native = nullptr;
  }
  return native;
}

sLONG NativeTextEdit::HandleMouse(const VKeyEventRecord& event) {
  if (event.fWhat != 1 && event.fWhat != 2) return event.fWhat;
  IEngineDelegate* delegate = VEngine::GetEngineDelegate();
  VNativeMessage first, second;
  void* native = OwnNativeEvent(delegate, first, second);
  bool sent = false;
  if (native) {
    for (const VNativeMessage* m : {&first, &second}) {
      const UINT msg = UINT(m->fMessage);
      const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
      const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP;
      if ((event.fWhat == 1 && down) || (event.fWhat == 2 && up)) {
        Send(msg, WPARAM(uint32_t(m->fFirst)), m->fSecond);
        sent = true;
      }
    }
    delegate->ReleaseNativeEvent(native);
  }
  if (sent) return 0;
  POINT p{event.fWhereH, event.fWhereV};
  if (controlWindow) ScreenToClient(controlWindow, &p);
  WPARAM keys = 0;
  if (event.fModifiers & 0x200) keys |= MK_SHIFT;
  if (event.fModifiers & 0x100) keys |= MK_CONTROL;
  if (event.fWhat == 1) {
    Send(replayClickCount >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Send(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
  } else {
    Send(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
  }
  return 0;
}

sLONG NativeTextEdit::SetKeyFilter(sLONG mode, sLONG mask, const std::vector<NativeKeyEntry>* entries) {
  if ((mode & 2) && !(mask & (0x8 | 0x10 | 0x20))) return 1;
  if ((mode & 4) && !(mask & (0x1 | 0x2 | 0x4))) return 1;
  keyFilterMode = mode;
  keyFilterMask = mask;
  keyFilterEntries.clear();
  if (entries) keyFilterEntries = *entries;
  return 0;
}

void NativeTextEdit::GetKeyFilter(sLONG& mode, sLONG& mask, std::vector<NativeKeyEntry>* entries) const {
  mode = keyFilterMode;
  mask = keyFilterMask;
  if (entries) *entries = keyFilterEntries;
}

uBYTE NativeTextEdit::CompleteComposition(bool) {
  // Compositions are the window server's (XIM): they end before their text reaches us.
  return 0;
}

void NativeTextEdit::EnableInputMethod(bool flag) { imeDisabled = !flag; }

}  // namespace oldbox
