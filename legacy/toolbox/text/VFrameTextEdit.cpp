#include "legacy/toolbox/text/VFrameTextEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/text/TextDropTarget.h"
#include "legacy/toolbox/text/VSpellChecking.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VView.h"
#include "platform/tagwork/VRTFText.h"

using namespace win32;

namespace oldbox {

namespace {

// Property bit → engine option (0: none; 0x40000 is the window's visibility).
sLONG OptionOfBit(uLONG bit) {
  for (sLONG option = 1; option <= 24; ++option) {
    const uLONG b = option <= 18 ? (1u << (option - 1)) : (1u << option);
    if (b == bit) return option;
  }
  return 0;
}

LRESULT ToolboxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

std::map<void*, HWND>& ParentWindows() {
  static std::map<void*, HWND> windows;
  return windows;
}

// The toolbox's character code of a typed character: Ctrl with a letter its control character,
// else the character in the Mac set (its Unicode kept aside for the engine, which types that).
uBYTE CharacterCode(UniChar c, bool control, UniChar& unicode) {
  unicode = 0;
  if (control && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return uBYTE(c & 0x1F);
  if (c < 0x20 || c == 127) return uBYTE(c);
  unicode = c;
  if (c < 0x80) return uBYTE(c);
  if (VIntlMgr* intl = GetDefaultIntlMgr()) {
    const UniChar* from = &c;
    uBYTE mac = '?';
    uBYTE* to = &mac;
    intl->UniCharToMac(&from, &to);
    return mac;
  }
  return '?';
}

// The toolbox's character code of a key: the control codes of the navigation keys, else that of
// its character.
uBYTE ToolboxCode(const VKeySwitch& key, UniChar& unicode) {
  unicode = 0;
  switch (key.GetKeyCode()) {
    case kKeyHome: return 1;
    case kKeyEnd: return 4;
    case kKeyHelp: return 5;
    case kKeyBackspace: return 8;
    case kKeyTab: return 9;
    case kKeyPageUp: return 11;
    case kKeyPageDown: return 12;
    case kKeyReturn: case kKeyEnter: return 13;
    case kKeyEscape: return 27;
    case kKeyLeft: return 28;
    case kKeyRight: return 29;
    case kKeyUp: return 30;
    case kKeyDown: return 31;
    case kKeyForwardDelete: return 127;
    default: break;
  }
  // A plug-in area's key carries Ctrl in modifiers the toolbox's key drops; the tracker of the
  // event holds them.
  const bool control = key.IsCommand() || VMouseTracker::Get().IsControlDown();
  return CharacterCode(key.GetCharacter(), control, unicode);
}

COLORREF FromToolboxColor(uLONG redGreen, uLONG blue) {
  const uLONG r = (redGreen & 0xFFFF) / 257, g = (redGreen >> 16) / 257, b = (blue & 0xFFFF) / 257;
  return RGB(BYTE(r), BYTE(g), BYTE(b));
}

}  // namespace

HWND GetTextParentWindow(void* nativeWindow) {
  if (!nativeWindow) return nullptr;
  auto& all = ParentWindows();
  auto it = all.find(nativeWindow);
  if (it != all.end() && IsWindow(it->second)) return it->second;
  WNDCLASSW wc;
  wc.lpfnWndProc = ToolboxWindowProc;
  wc.cbWndExtra = 40;
  wc.lpszClassName = u"QzToolboxWindow";
  RegisterClassW(&wc);
  // Its client area is the toolbox window's, at the screen's origin: window coordinates of
  // frames are its coordinates.
  HWND w = CreateWindowExW(0, u"QzToolboxWindow", u"", WS_VISIBLE, 0, 0, 32767, 32767, nullptr, nullptr, nullptr, nullptr);
  all[nativeWindow] = w;
  SetActiveWindow(w);
  return w;
}

// ---- Drop data

void VFrameTextEditDropInfo::SetData(const void* bytes, sLONG length, sLONG kind) {
  fLength = std::max<sLONG>(length, 0);
  fData.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + fLength);
  fData.push_back(0);
  fData.push_back(0);
  fKind = kind;
}

void VFrameTextEditDropInfo::GetText(VString& out) const {
  std::u16string text;
  if (fKind == 2) {
    text.resize(size_t(fLength / 2));
    if (!text.empty()) std::memcpy(text.data(), fData.data(), text.size() * 2);
  } else if (fKind == 1) {
    // RTF through a hidden engine of its own: its plain text.
    NativeTextEdit engine(RECT(), nullptr, nullptr, 0x200000, 0, 0);
    engine.SetStyledText(fData.data(), fLength, false);
    NativeTextBlock block;
    block.bytes.resize(size_t(engine.GetLength(2) + 2));
    engine.GetText(block, 0, -1);
    text.assign(reinterpret_cast<const char16_t*>(block.bytes.data()), size_t(block.count / 2));
  } else {
    text = TextServicesFromAnsi(fData.data(), size_t(fLength));
  }
  out.FromUniBlock(reinterpret_cast<const UniChar*>(text.data()), 0, sLONG(text.size()));
}

// ---- The frame

VFrameTextEdit::VFrameTextEdit(VView* view, uLONG flags, sLONG x, sLONG y, sLONG width, sLONG height, const sLONG* point)
    : VFrame(view, x, y, width, height) {
  HWND parent = view ? GetTextParentWindow(view->GetNativeWindow()) : nullptr;
  fJustificationCache = -1;
  uLONG engineFlags = ((flags & 0x3FFFF) << 1) | (flags & 0x1F80000);
  fEngine = new NativeTextEdit(EngineRect(), parent, this, engineFlags, point ? point[0] : 0, point ? point[1] : 0);
  SetResolution(0);
  fEngine->SetDropCallback(&VFrameTextEdit::OnDrop, this);
  const sLONG saved = fEngine->GetOption(23);
  fEngine->SetOption(23, 1);
  fEngine->SetVisible((flags & 0x40000) != 0, false);
  fEngine->SetOption(23, saved);
  fModified = 0;
  fDropHandler = nullptr;
}

VFrameTextEdit::~VFrameTextEdit() {
  if (fDragData) fDragData->Release();
  delete fEngine;
}

RECT VFrameTextEdit::EngineRect() const { return RECT{fWindowX, fWindowY, fWindowX + fWidth, fWindowY + fHeight}; }

void VFrameTextEdit::SetPosition(sLONG x, sLONG y, sLONG redraw) {
  if (x == fX && y == fY) return;
  VFrame::SetPosition(x, y, 0);
  if (fEngine) fEngine->SetBounds(EngineRect());
  Invalidate(redraw);
}

void VFrameTextEdit::SetSize(sLONG width, sLONG height, sLONG redraw) {
  if (width == fWidth && height == fHeight) return;
  VFrame::SetSize(width, height, redraw);
  if (fEngine) fEngine->SetBounds(EngineRect());
}

void VFrameTextEdit::Draw(VPainter& painter) {
  HDC dc = painter.GetDC();
  if (!dc || !fEngine) return;
  sLONG ox = 0, oy = 0;
  painter.GetOffscreenOrigin(ox, oy);
  const int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, -ox, -oy, nullptr);
  fEngine->DrawInto(dc);
  RestoreDC(dc, saved);
}

bool VFrameTextEdit::MouseDown(VClic& click) {
  Notify(this, -964, nullptr);
  // A click in the text is where typing goes next.
  if (!fFocused) RequestFocus();
  if (fEngine) {
    VKeyEventRecord r{};
    r.fWhat = 1;
    r.fWhereH = sWORD(fWindowX + click.GetX());
    r.fWhereV = sWORD(fWindowY + click.GetY());
    r.fModifiers = sWORD((click.fShift ? 0x200 : 0) | (click.fCommand ? 0x100 : 0) | (click.fOption ? 0x800 : 0));
    fEngine->replayClickCount = uBYTE(std::clamp<sLONG>(click.fClickCount, 1, 3));
    fEngine->HandleMouse(r);
    fEngine->replayClickCount = 1;
    ShowChanges();
  }
  return true;
}

bool VFrameTextEdit::MouseUp(VClic& click) {
  if (fEngine) {
    VKeyEventRecord r{};
    r.fWhat = 2;
    r.fWhereH = sWORD(fWindowX + click.GetX());
    r.fWhereV = sWORD(fWindowY + click.GetY());
    fEngine->HandleMouse(r);
    ShowChanges();
  }
  Notify(this, -963, nullptr);
  return true;
}

sLONG VFrameTextEdit::HandleKeyRecord(const VKeyEventRecord& record, UniChar unicode) {
  if (!fEngine) return 0;
  // Ctrl with a letter is an edit command: its control code would also be a navigation key's
  // (Ctrl+A is Home's 1).
  if ((record.fModifiers & 0x100) && EditShortcut(uBYTE(record.fMessage & 0xFF), (record.fModifiers & 0x200) != 0))
    return 0;
  fEngine->replayCharacter = unicode;
  fEngine->HandleKey(record);
  fEngine->replayCharacter = 0;
  ShowChanges();
  const uBYTE code = uBYTE(record.fMessage & 0xFF);
  switch (code) {
    case 1: case 4: case 11: case 12: case 28: case 29: case 30: case 31: break;
    default: fModified = 1; break;
  }
  return 0;
}

sLONG VFrameTextEdit::KeyDown(VKeySwitch& key) {
  UniChar unicode = 0;
  VKeyEventRecord r{};
  r.fWhat = 3;
  r.fMessage = ToolboxCode(key, unicode);
  const bool control = key.IsCommand() || VMouseTracker::Get().IsControlDown();
  r.fModifiers = sWORD((key.IsShift() ? 0x200 : 0) | (control ? 0x100 : 0) | (key.IsOption() ? 0x800 : 0));
  return HandleKeyRecord(r, unicode);
}

sLONG VFrameTextEdit::HandleCharacter(UniChar character, sWORD modifiers) {
  VKeyEventRecord r{};
  r.fWhat = 3;
  r.fModifiers = modifiers;
  UniChar unicode = 0;
  r.fMessage = CharacterCode(character, (modifiers & 0x100) != 0, unicode);
  return HandleKeyRecord(r, unicode);
}

bool VFrameTextEdit::EditShortcut(uBYTE code, bool shift) {
  switch (code) {
    case 1: SelectAll(); break;
    case 3: Copy(); break;
    case 22: Paste(); break;
    case 24: Cut(); break;
    case 26:
      if (shift) Redo();
      else Undo();
      break;
    case 25: Redo(); break;
    default: return false;
  }
  ShowChanges();
  return true;
}

void VFrameTextEdit::LoseFocus(VFrame* next) {
  VFrame::LoseFocus(next);
  if (fSavedTransparent) SetProperty(0x40, true);
  if (fEngine) fEngine->SetFocused(false);
}

void VFrameTextEdit::SetEngineFocused(bool flag) {
  if (!fEngine) return;
  if (fEngine->host) fEngine->host->SetDrawnActive(flag);
  fEngine->Send(flag ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
  ShowChanges();
}

void VFrameTextEdit::TakeFocus() {
  VFrame::TakeFocus();
  fSavedTransparent = GetProperty(0x40);
  if (fSavedTransparent) SetProperty(0x40, false);
  if (fEngine) fEngine->SetFocused(true);
}

void VFrameTextEdit::Idle(bool) {
  if (fEngine) fEngine->Idle();
  ShowChanges();
}

void VFrameTextEdit::ShowChanges() {
  // The engine's window has no pixels of its own: what it marks to redraw, the frame redraws.
  HWND w = fEngine ? fEngine->GetControlWindow() : nullptr;
  if (!w || !GetUpdateRect(w, nullptr, 0)) return;
  ValidateRect(w, nullptr);
  Invalidate(1);
}

void VFrameTextEdit::SetHidden(bool flag) {
  VFrame::SetHidden(flag);
  if (fEngine) fEngine->SetVisible(IsVisible(), false);
}

// ---- Text

sLONG VFrameTextEdit::GetText(std::u16string& out, sLONG from, sLONG to) {
  out.clear();
  if (!fEngine || from < 0 || (to >= 0 && to < from)) return 0;
  NativeTextBlock block;
  if (from == 0 && to == -1) {
    block.bytes.resize(size_t(fEngine->GetLength(2) + 2));
    fEngine->GetText(block, 0, -1);
  } else {
    const sLONG length = fEngine->GetLength(3);
    fEngine->GetText(block, from, to < 0 ? length : std::min(to, length));
  }
  out.assign(reinterpret_cast<const char16_t*>(block.bytes.data()), size_t(std::max<sLONG>(block.count, 0) / 2));
  return sLONG(out.size());
}

void VFrameTextEdit::GetStyledText(std::string& out, sLONG from, sLONG to) {
  out.clear();
  if (!fEngine) return;
  VNoDrawFrameTextEdit frozen(this);
  const sLONG characters = fEngine->GetLength(3);
  const bool whole = from == 0 && (to == -1 || to >= characters);
  sLONG s = 0, e = 0;
  if (!whole) {
    fEngine->GetSelection(s, e);
    fEngine->SetSelection(from, to);
  }
  NativeTextBlock block;
  block.bytes.resize(size_t(fEngine->GetLength(1) + 2));
  fEngine->StreamOutStyledText(block, !whole);
  if (!whole) fEngine->SetSelection(s, e);
  sLONG n = std::min<sLONG>(block.count, sLONG(block.bytes.size()));
  if (n > 0 && block.bytes[size_t(n) - 1] == 0) --n;
  out.assign(reinterpret_cast<const char*>(block.bytes.data()), size_t(std::max<sLONG>(n, 0)));
}

void VFrameTextEdit::Cut() {
  if (!fEngine) return;
  fEngine->Cut();
  fModified = 1;
  ShowChanges();
}
void VFrameTextEdit::Copy() {
  if (fEngine) fEngine->Copy();
}
void VFrameTextEdit::Paste() {
  if (!fEngine) return;
  fEngine->Paste();
  fModified = 1;
  ShowChanges();
}
void VFrameTextEdit::Undo() {
  if (!fEngine) return;
  fEngine->Undo();
  fModified = 1;
  ShowChanges();
}
bool VFrameTextEdit::CanUndo() { return fEngine && fEngine->CanUndo(); }
void VFrameTextEdit::Redo() {
  if (!fEngine) return;
  fEngine->Redo();
  fModified = 1;
  ShowChanges();
}
bool VFrameTextEdit::CanRedo() { return fEngine && fEngine->CanRedo(); }
void VFrameTextEdit::ClearUndo() {
  if (fEngine) fEngine->EmptyUndo();
}
void VFrameTextEdit::Clear() {
  if (!fEngine) return;
  fEngine->Clear();
  fModified = 1;
  ShowChanges();
}

void VFrameTextEdit::InsertDroppedText(const std::u16string& text, bool styled, sLONG position, bool move, bool forceCopy) {
  if (!fEngine) return;
  auto insert = [&] {
    if (styled) {
      const std::string bytes = TextServicesToAnsi(text);
      fEngine->SetStyledText(reinterpret_cast<const uint8_t*>(bytes.data()), sLONG(bytes.size()), true);
    } else {
      fEngine->SetText(reinterpret_cast<const UniChar*>(text.c_str()), true);
    }
  };
  if (!move || forceCopy) {
    fEngine->SetSelection(position, position);
    insert();
    sLONG s = 0, e = 0;
    fEngine->GetSelection(s, e);
    fEngine->SetSelection(position, e);
  } else {
    sLONG s = 0, e = 0;
    fEngine->GetSelection(s, e);
    const sLONG length = e - s;
    if (e < position) position -= length;
    const char16_t none[] = u"";
    fEngine->SetText(reinterpret_cast<const UniChar*>(none), true);
    fEngine->SetSelection(position, position);
    insert();
    fEngine->SetSelection(position, position + length);
  }
  fModified = 1;
}

void VFrameTextEdit::SetActive(bool flag) {
  if (fEngine) fEngine->SetActive(flag);
}
void VFrameTextEdit::Refresh() {
  if (fEngine) fEngine->Refresh();
}
bool VFrameTextEdit::IsInputMethodEnabled() const { return !fEngine || !fEngine->imeDisabled; }
void VFrameTextEdit::EnableInputMethod(bool flag) {
  if (fEngine) fEngine->EnableInputMethod(flag);
}

void VFrameTextEdit::SetText(const std::u16string& text, bool intoSelection) {
  if (fEngine) fEngine->SetText(reinterpret_cast<const UniChar*>(text.c_str()), intoSelection);
}

// ---- Properties

void VFrameTextEdit::SetProperty(uLONG bit, bool on) {
  if (!fEngine) return;
  if (bit == 0x40000) {
    fEngine->SetVisible(on, false);
    return;
  }
  const sLONG option = OptionOfBit(bit);
  if (option) fEngine->SetOption(option, on ? 1 : 0);
}

bool VFrameTextEdit::GetProperty(uLONG bit) const {
  if (!fEngine) return false;
  if (bit == 0x40000) return fEngine->IsVisible();
  const sLONG option = OptionOfBit(bit);
  return option && fEngine->GetOption(option) != 0;
}

void VFrameTextEdit::SetProperties(uLONG bits) {
  static const uLONG kOrder[] = {0x1,      0x200,    0x2,     0x8,      0x80,     0x20,      0x40,     0x100,    0x400,
                                 0x800,    0x1000,   0x8000,  0x20000,  0x10000,  0x4000,    0x4,      0x10,     0x2000,
                                 0x40000,  0x80000,  0x100000, 0x200000, 0x400000, 0x800000, 0x1000000};
  for (uLONG bit : kOrder) SetProperty(bit, (bits & bit) != 0);
}

uLONG VFrameTextEdit::GetProperties() const {
  uLONG bits = 0;
  for (uLONG bit = 1; bit <= 0x1000000; bit <<= 1)
    if (GetProperty(bit)) bits |= bit;
  return bits;
}

// ---- Character styles

sLONG VFrameTextEdit::GetFontName(std::string& out, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return 0;
  return scope ? fEngine->GetSelectionFont(&out, nullptr, nullptr) : fEngine->GetAllFont(&out, nullptr, nullptr);
}

sLONG VFrameTextEdit::GetFontSize(double& out, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return 0;
  const sLONG result = scope ? fEngine->GetSelectionFont(nullptr, &out, nullptr) : fEngine->GetAllFont(nullptr, &out, nullptr);
  if (out == 0) out = 12;
  return result;
}

sLONG VFrameTextEdit::GetFontSize(sLONG& out, sLONG scope) {
  double size = 0;
  GetFontSize(size, scope);
  out = sLONG(size);
  return 0;
}

sLONG VFrameTextEdit::GetStyleFlag(sWORD& flag, sLONG scope, int which) {
  if (!fEngine || (scope != 0 && scope != 1)) {
    if (scope != 0 && scope != 1) flag = 0;
    return 0;
  }
  sLONG v = 0;
  const bool sel = scope == 1;
  switch (which) {
    case 0: v = sel ? fEngine->GetSelectionBold() : fEngine->GetAllBold(); break;
    case 1: v = sel ? fEngine->GetSelectionItalic() : fEngine->GetAllItalic(); break;
    case 2: v = sel ? fEngine->GetSelectionUnderline() : fEngine->GetAllUnderline(); break;
    default: v = sel ? fEngine->GetSelectionStrikeout() : fEngine->GetAllStrikeout(); break;
  }
  if (v == 2) return 1;
  flag = sWORD(v);
  return 0;
}

void VFrameTextEdit::SetStyleFlag(bool flag, sLONG scope, int which) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  const bool sel = scope == 1;
  switch (which) {
    case 0: sel ? fEngine->SetSelectionBold(flag) : fEngine->SetAllBold(flag); break;
    case 1: sel ? fEngine->SetSelectionItalic(flag) : fEngine->SetAllItalic(flag); break;
    case 2: sel ? fEngine->SetSelectionUnderline(flag) : fEngine->SetAllUnderline(flag); break;
    default: sel ? fEngine->SetSelectionStrikeout(flag) : fEngine->SetAllStrikeout(flag); break;
  }
}

void VFrameTextEdit::SetFontName(const char* name, sLONG scope) {
  if (!fEngine || !name || (scope != 0 && scope != 1)) return;
  if (scope) fEngine->SetSelectionFont(name, -1, -1);
  else fEngine->SetAllFont(name, -1, -1);
}

void VFrameTextEdit::SetFont(sWORD fontNumber, sLONG scope) {
  if (!fEngine) return;
  // Font 102 is the password font: it masks the characters.
  const bool password = fontNumber == 102;
  if (GetProperty(0x200) != password) SetProperty(0x200, password);
  VStr<255> name;
  VSystem::GetLegacyFontName(fontNumber, name, false);
  char buffer[256] = {};
  name.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  if (buffer[0]) SetFontName(buffer, scope);
}

void VFrameTextEdit::SetFontSize(double size, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  if (size == 0) size = 12;
  if (scope) fEngine->SetSelectionFont(nullptr, size, -1);
  else fEngine->SetAllFont(nullptr, size, -1);
}

void VFrameTextEdit::SetCharset(sLONG charset, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  if (scope) fEngine->SetSelectionFont(nullptr, -1, charset);
  else fEngine->SetAllFont(nullptr, -1, charset);
}

void VFrameTextEdit::SetTextColor(uLONG redGreen, uLONG blue, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  const COLORREF c = FromToolboxColor(redGreen, blue);
  if (scope) fEngine->SetSelectionColor(c);
  else fEngine->SetAllColor(c);
}

void VFrameTextEdit::SetTextBackColor(uLONG redGreen, uLONG blue, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  const COLORREF c = FromToolboxColor(redGreen, blue);
  if (scope) fEngine->SetSelectionBackColor(c);
  else fEngine->SetAllBackColor(c);
}

sLONG VFrameTextEdit::GetTextColor(COLORREF& out, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return 0;
  return scope ? fEngine->GetSelectionColor(out) : fEngine->GetAllColor(out);
}

sLONG VFrameTextEdit::GetTextBackColor(COLORREF& out, sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return 0;
  return scope ? fEngine->GetSelectionBackColor(out) : fEngine->GetAllBackColor(out);
}

void VFrameTextEdit::SetAutoTextColor(sLONG scope) {
  if (!fEngine || (scope != 0 && scope != 1)) return;
  if (scope) fEngine->SetSelectionAutoColor();
  else fEngine->SetAllAutoColor();
}

void VFrameTextEdit::SetBackgroundColor(COLORREF colour) {
  if (fEngine) fEngine->SetBackgroundColor(colour);
}

sLONG VFrameTextEdit::GetSelectionStyle(std::string* name, double* size, sLONG* bold, sLONG* italic, sLONG* underline,
                                        sLONG* strikeout, COLORREF* textColour, COLORREF* backColour,
                                        sLONG* justification, sLONG mask) {
  if (!fEngine) return 0;
  mask &= 0x1FF;
  sLONG alignment = 0;
  const sLONG mixed =
      fEngine->GetAttributes(name, size, bold, italic, underline, strikeout, textColour, backColour, &alignment, mask);
  if ((mask & 0x80) && !(mixed & 0x80) && justification) {
    if (alignment == 1 || alignment == 2 || alignment == 3 || alignment == 5 || alignment == 0) *justification = alignment;
  }
  return mixed;
}

void VFrameTextEdit::SetSelectionStyle(const char* name, double size, sLONG bold, sLONG italic, sLONG underline,
                                       sLONG strikeout, COLORREF textColour, COLORREF backColour, sLONG justification,
                                       sLONG mask) {
  if (!fEngine) return;
  mask &= 0x1FF;
  if (mask & 0x80 && justification != 1 && justification != 2 && justification != 3 && justification != 5)
    justification = 0;
  std::string cut;
  if (name) cut.assign(name, strnlen(name, 255));
  fEngine->SetAttributes(name ? cut.c_str() : nullptr, size, bold, italic, underline, strikeout, textColour, backColour,
                         justification, mask);
  if (mask & 0x80) fJustificationCache = -1;
}

// ---- Paragraphs and view

void VFrameTextEdit::SetJustification(sLONG kind, bool selectionOnly) {
  if (!fEngine) return;
  if (kind != 1 && kind != 2 && kind != 3 && kind != 5) kind = 0;
  if (selectionOnly) {
    fEngine->SetAlignment(kind, true);
    fJustificationCache = -1;
    return;
  }
  if (kind == fJustificationCache) return;
  fEngine->SetAlignment(kind, false);
  fJustificationCache = kind;
}

sLONG VFrameTextEdit::GetJustification() { return fEngine ? fEngine->GetAlignment() : 0; }

void VFrameTextEdit::SetInsets(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  if (fEngine) fEngine->InsetFormatRect(left, top, right, bottom);
}

void VFrameTextEdit::Scroll(sLONG delta, sLONG unit, bool byLines) {
  if (!fEngine) return;
  if (byLines && unit == 0) fEngine->ScrollLines(delta);
  else fEngine->Scroll(delta, unit);
}

void VFrameTextEdit::ScrollToSelection(bool end) {
  if (fEngine) fEngine->ScrollToSelection(end);
}
sLONG VFrameTextEdit::GetFirstVisibleCharacter() { return fEngine ? fEngine->GetFirstVisibleChar() : 0; }
sLONG VFrameTextEdit::GetLineCount() { return fEngine ? fEngine->GetLineCount() : 0; }
sLONG VFrameTextEdit::CharFromPoint(sLONG x, sLONG y) { return fEngine ? fEngine->CharFromPoint(x, y) : 0; }
void VFrameTextEdit::PointFromChar(sLONG index, sLONG& x, sLONG& y) {
  if (fEngine) fEngine->PointFromChar(index, x, y);
}

// ---- Selection and text

void VFrameTextEdit::SelectAll() {
  if (fEngine) fEngine->SelectAll();
}
void VFrameTextEdit::GetSelection(sLONG& start, sLONG& end, sLONG* startIsActive) {
  start = end = 0;
  if (fEngine) fEngine->GetSelection(start, end, startIsActive);
}
void VFrameTextEdit::SetSelection(sLONG start, sLONG end) {
  if (fEngine) fEngine->SetSelection(start, end);
}

void VFrameTextEdit::SetStyledData(const std::string& rtf, bool intoSelection) {
  if (!fEngine) return;
  std::vector<uint8_t> copy(rtf.begin(), rtf.end());
  fEngine->SetStyledText(copy.data(), sLONG(copy.size()), intoSelection);
}

void VFrameTextEdit::SetMaxLength(sLONG count) {
  if (fEngine) fEngine->SetMaxLength(count);
}
sLONG VFrameTextEdit::GetMaxLength() const { return fEngine ? fEngine->GetMaxLength() : 0; }

bool VFrameTextEdit::FindText(const std::u16string& text, sLONG& start, sLONG& end, sLONG options) {
  if (!fEngine) return false;
  VText probe;
  probe.FromUniBlock(reinterpret_cast<const UniChar*>(text.data()), 0, sLONG(text.size()));
  return fEngine->FindText(probe, start, end, options);
}

bool VFrameTextEdit::IsModified(bool commitComposition, bool quiet) {
  if (fEngine) {
    if (commitComposition) fEngine->CompleteComposition(quiet);
    if (fEngine->modifiedCopy) fModified = 1;
  }
  return fModified != 0;
}

void VFrameTextEdit::SetModified(bool flag) {
  fModified = flag;
  if (fEngine) fEngine->modifiedCopy = flag;
}

void VFrameTextEdit::SetResolution(double dpi) {
  fScreenResolution = CTxtWinHost::ScreenResolutionY();
  fResolution = dpi == 0 ? fScreenResolution : dpi;
  if (fEngine) fEngine->SetZoom(sLONG(fResolution), sLONG(fScreenResolution));
}

sLONG VFrameTextEdit::SetKeyFilter(sLONG kinds, sLONG events, const std::vector<NativeKeyEntry>* keys) {
  if (!fEngine) return 1;
  sLONG engineKinds = kinds & 2, engineEvents = 0;
  if (engineKinds) engineEvents = ((events >> 2) & 7) * 8;
  if (kinds & 4) {
    engineKinds |= 4;
    if (events & 1) engineEvents |= 5;
    if (events & 2) engineEvents |= 2;
  }
  return fEngine->SetKeyFilter(engineKinds, engineEvents, keys);
}

void VFrameTextEdit::GetKeyFilter(sLONG& kinds, sLONG& events, std::vector<NativeKeyEntry>* keys) const {
  kinds = events = 0;
  if (!fEngine) return;
  sLONG mode = 0, mask = 0;
  fEngine->GetKeyFilter(mode, mask, keys);
  if (mode & 2) {
    kinds |= 2;
    if (mask & 8) events |= 4;
    if (mask & 0x10) events |= 8;
    if (mask & 0x20) events |= 0x10;
  }
  if (mode & 4) {
    kinds |= 4;
    if (mask & 1) events |= 1;
    if (mask & 2) events |= 2;
  }
}

void VFrameTextEdit::SetLinksNeedControl(bool flag) {
  if (fEngine) fEngine->SetLinksNeedControl(flag);
}
bool VFrameTextEdit::GetLinksNeedControl() const { return fEngine && fEngine->GetLinksNeedControl(); }

VFrameTextEditDropHandler VFrameTextEdit::SetDropHandler(VFrameTextEditDropHandler handler, void* userValue) {
  if (!fEngine) return nullptr;
  VFrameTextEditDropHandler previous = fDropHandler;
  fDropHandler = handler;
  fDropHandlerData = userValue;
  return previous;
}

sLONG VFrameTextEdit::OnDrop(NativeTextEdit* engine, const void* bytes, sLONG length, sLONG kind, const VPoint& point,
                             void* data) {
  auto* frame = static_cast<VFrameTextEdit*>(data);
  if (!frame) return 0;
  VFrameTextEditDropInfo info;
  info.SetData(bytes, length, kind);
  info.SetPosition(engine ? engine->CharFromPoint(point.GetX(), point.GetY()) : 0);
  if (!frame->fDropHandler) return 0;
  return frame->fDropHandler(frame, frame, &info, frame->fDropHandlerData);
}

// ---- Drags of the toolbox

namespace {

constexpr uLONG kRTFType = MakeFourCharCode('R', 'T', 'F', ' ');
constexpr uLONG kUnicodeTextType = MakeFourCharCode('u', 't', 'x', 't');
constexpr uLONG kMacTextType = MakeFourCharCode('T', 'E', 'X', 'T');

// The drag's text as the engine's drop target reads it: the RTF ('RTF ') and the text ('utxt'
// or 'TEXT') of its scrap; null when it carries neither.
IDataObject* DragDataOf(VDragger& dragger) {
  auto* drag = dynamic_cast<VDragDropDragger*>(&dragger);
  VScrap* scrap = drag ? drag->GetScrap() : nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!scrap || !memory) return nullptr;
  auto* data = new VTextDataObject;
  bool any = false;
  if (VHandle rtf = scrap->GetData(kRTFType)) {
    const auto* bytes = static_cast<const char*>(memory->LockHandle(rtf));
    data->SetRTF(std::string(bytes, bytes + memory->GetHandleSize(rtf)));
    memory->UnlockHandle(rtf);
    memory->DisposeHandle(rtf);
    any = true;
  }
  VText text;
  if (scrap->GetTextInto(text)) {
    const auto* units = static_cast<const char16_t*>(text.LockData());
    data->SetUnicodeText(units ? std::u16string(units, size_t(text.GetLength())) : std::u16string());
    text.UnlockData();
    any = true;
  }
  if (!any) {
    data->Release();
    return nullptr;
  }
  return data;
}

DWORD DragKeys(const VObject* info) {
  const auto* held = dynamic_cast<const DragDropInfo*>(info);
  DWORD keys = 0;
  if (held && held->fShift) keys |= DWORD(MK_SHIFT);
  if (held && held->fControl) keys |= DWORD(MK_CONTROL);
  if (held && held->fAlt) keys |= DWORD(MK_ALT);
  return keys;
}

}  // namespace

IDropTarget* VFrameTextEdit::DropTargetOfEngine() const {
  HWND window = GetEngineWindow();
  return window ? GetRegisteredDropTarget(window) : nullptr;
}

POINT VFrameTextEdit::DragPoint(sLONG x, sLONG y) const {
  // The engine's window lies on the frame: the frame's point is the window's.
  POINT at{x, y};
  ClientToScreen(GetEngineWindow(), &at);
  return at;
}

VDragDropProperties* VFrameTextEdit::GetDragDropProperties() {
  if (!DropTargetOfEngine() || GetProperty(0x400)) return nullptr;
  if (!fDropProperties) {
    fDropProperties = std::make_unique<VDragDropProperties>();
    fDropProperties->SetKinds(-1);
    VStr<8> type;
    for (uLONG code : {kRTFType, kUnicodeTextType, kMacTextType}) {
      VScrap::CodeToName(code, type);
      fDropProperties->AddType(false, true, type);
    }
  }
  return fDropProperties.get();
}

void VFrameTextEdit::DragTrack(VDragger& dragger, sLONG x, sLONG y, sLONG phase, VObject* info) {
  IDropTarget* target = DropTargetOfEngine();
  if (!target) return;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (phase == 0) {
    if (fDragData) fDragData->Release();
    fDragData = DragDataOf(dragger);
    if (fDragData) target->DragEnter(fDragData, DragKeys(info), DragPoint(x, y), &effect);
  } else if (phase == 2) {
    if (fDragData) target->DragOver(DragKeys(info), DragPoint(x, y), &effect);
  } else if (phase == 1 && fDragData) {
    target->DragLeave();
    // The next drop may be another drag's.
    fDragData->Release();
    fDragData = nullptr;
  }
}

void VFrameTextEdit::Drop(VDragger& dragger, sLONG x, sLONG y, VObject* info) {
  IDropTarget* target = DropTargetOfEngine();
  // The drop's own data: what an earlier enter kept may be another drag's.
  if (fDragData) fDragData->Release();
  fDragData = nullptr;
  IDataObject* data = DragDataOf(dragger);
  if (!data) return;
  DWORD effect = DROPEFFECT_COPY;
  if (target && target->Drop(data, DragKeys(info), DragPoint(x, y), &effect) == S_OK && effect != DROPEFFECT_NONE) {
    fModified = 1;
    Invalidate(1);
  }
  data->Release();
}

void VFrameTextEdit::UpdateEngineBounds(sLONG mode) {
  if (fEngine) fEngine->SetBounds(EngineRect());
  Invalidate(mode);
}

void VFrameTextEdit::SetBounds(sLONG left, sLONG top, sLONG width, sLONG height, sLONG redraw) {
  SetPosition(left, top, redraw);
  SetSize(width, height, redraw);
}

void VFrameTextEdit::Measure(sLONG& width, sLONG& height, bool exact, bool fitLines) {
  width = height = 0;
  if (!fEngine) return;
  HDC screen = GetDC(nullptr);
  if (!exact) fEngine->GetNaturalSize(width, height, nullptr, fitLines);
  else if (fitLines) fEngine->GetNaturalSize(width, height, screen, true);
  else fEngine->MeasureOnDevice(width, height, screen);
  ReleaseDC(nullptr, screen);
}

void VFrameTextEdit::DrawInto(VPainter* painter, sLONG x, sLONG y, sLONG width, sLONG height, bool forcePicture) {
  if (!fEngine || !painter || !painter->GetDC()) return;
  HDC dc = painter->GetDC();
  sLONG ox = 0, oy = 0;
  painter->GetOffscreenOrigin(ox, oy);
  const RECT r{x - ox, y - oy, x - ox + width, y - oy + height};
  const int saved = SaveDC(dc);
  if (forcePicture) fEngine->Draw(dc, r, nullptr);
  else fEngine->Print(dc, r, nullptr);
  RestoreDC(dc, saved);
}

void VFrameTextEdit::CheckSpelling() { CheckFrameSpelling(this); }

// ---- Guards

VNoDrawFrameTextEdit::VNoDrawFrameTextEdit(VFrameTextEdit* frame) : fFrame(frame) {
  if (!fFrame) return;
  fSavedNoRedraw = fFrame->GetProperty(0x800000);
  fFrame->SetProperty(0x800000, true);
}

VNoDrawFrameTextEdit::~VNoDrawFrameTextEdit() {
  if (fFrame) fFrame->SetProperty(0x800000, fSavedNoRedraw != 0);
}

VNoAutoScrollFrameTextEdit::VNoAutoScrollFrameTextEdit(VFrameTextEdit* frame) : fFrame(frame) {
  if (!fFrame) return;
  fSavedAutoVScroll = fFrame->GetProperty(0x4);
  fSavedAutoHScroll = fFrame->GetProperty(0x10);
  fFrame->SetProperty(0x4, false);
  fFrame->SetProperty(0x10, false);
}

VNoAutoScrollFrameTextEdit::~VNoAutoScrollFrameTextEdit() {
  if (!fFrame) return;
  fFrame->SetProperty(0x4, fSavedAutoVScroll != 0);
  fFrame->SetProperty(0x10, fSavedAutoHScroll != 0);
}

}  // namespace oldbox
