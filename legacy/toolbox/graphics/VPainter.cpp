#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterPrivate.h"

#include <cmath>
#include <cstring>

#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

namespace {

// Shared by every painter of the process.
struct PainterGlobals {
  uLONG nextId = 1;
  sLONG paletteSize = 0;
  std::vector<uLONG> paletteEntries;
  bool flagA = false, flagB = false;
};
PainterGlobals& Globals() {
  static PainterGlobals g;
  return g;
}

constexpr uBYTE kUnsetPattern[8] = {0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78};
constexpr win32::COLORREF kPaletteFlag = 0x02000000;

bool AllBytes(const uBYTE* p, uBYTE v) {
  for (int i = 0; i < 8; ++i)
    if (p[i] != v) return false;
  return true;
}
bool SameBytes(const uBYTE* p, std::initializer_list<uBYTE> bytes) {
  int i = 0;
  for (uBYTE b : bytes)
    if (p[i++] != b) return false;
  return true;
}
bool Alternates(const uBYTE* p, uBYTE a, uBYTE b) {
  for (int i = 0; i < 8; ++i)
    if (p[i] != (i % 2 ? b : a)) return false;
  return true;
}
// The 8 rows of the pattern, each padded to 16 bits, as a 1-bit bitmap.
win32::HBITMAP PatternBitmap(const uBYTE* pattern, bool invert) {
  uBYTE rows[16] = {};
  for (int i = 0; i < 8; ++i) rows[i * 2] = invert ? uBYTE(~pattern[i]) : pattern[i];
  return win32::CreateBitmap(8, 8, 1, 1, rows);
}


}  // namespace

// ---- Construction and the device context.

VPainter::VPainter() : VPainter(nullptr, true) {}

VPainter::VPainter(win32::HDC dc, bool manageState) : fManageState(manageState) {
  fPainterId = Globals().nextId++;
  std::memcpy(fFrameBrushPattern, kUnsetPattern, 8);
  SetLook(-1);
  AttachDC(dc);
  if (fStateSaved) fBeginDepth = 1;
}

VPainter::~VPainter() {
  delete fFontBuffer;
  fFontBuffer = nullptr;
  RestoreDCState(true);
  for (win32::HRGN r : fClipStack)
    if (r) win32::DeleteObject(r);
  fClipStack.clear();
  for (win32::HGDIOBJ o : {fFrameBrush, fBackBrush, fFillBrush, fPen})
    if (o && !win32::DeleteObject(o)) ReadLastError();
  // Fonts still selected somewhere go when they are selected out.
  for (win32::HFONT f : fOwnFonts) win32::DeleteObject(f);
}

void VPainter::ForgetOwnFont(win32::HFONT font) {
  for (size_t i = 0; i < fOwnFonts.size(); ++i)
    if (fOwnFonts[i] == font) {
      win32::DeleteObject(font);
      fOwnFonts.erase(fOwnFonts.begin() + long(i));
      return;
    }
}

void VPainter::ResetDrawingState() {
  fTextX = fTextExtraX = fTextY = 0;
  fTextAngle = 0;
  MarkObjectsDirty();
  fFontDirty = 7;
  fUserFlag = 0;
  fLineDash = 0;
  fOriginX = fOriginY = 0;
  fScaleOn = false;
  fScaleX = fScaleY = 1.0;
  std::memcpy(fLinePattern, kUnsetPattern, 8);
  std::memcpy(fFillPattern, kUnsetPattern, 8);
  fDrawingMode = 0;
  fTextMode = 0;
  fBackColor = fFillColor = fLineColor = fTextColor = 0xFFFFFFFF;
  fCopyForeColor = 0x000000;
  fCopyBackColor = 0xFFFFFF;
  fSpareColor = 0xFFFFFF;
  fFontFace = 0;
  fFontSize = -1.0;
  fPatternDrawnSolid = false;
  fTrueType = false;
  fSizeInPixels = false;
  fZoomOn = false;
  fZoomX = fZoomY = 1.0;
  fColorMode = 0;
  fTextFraction = 0;
}

void VPainter::ReadPaletteInformation() {
  PainterGlobals& g = Globals();
  if (g.paletteSize != 0 || !fCurrentDC) return;
  // Devices of more than 256 colours answer -1 and palette mode stays off; the layer gives no
  // shared palette of its own, so a device's colour count is all there is.
  g.paletteSize = win32::GetDeviceCaps(fCurrentDC, win32::NUMCOLORS);
}

sLONG VPainter::GetPaletteSize() { return Globals().paletteSize; }

void VPainter::AttachDC(win32::HDC dc) {
  RestoreDCState(true);
  fCurrentDC = fAttachedDC = dc;
  if (!dc) return;
  ResetDrawingState();
  ReadPaletteInformation();
  if (fManageState) {
    fSavedTextAlign = win32::SetTextAlign(dc, win32::TA_BASELINE | win32::TA_UPDATECP);
    fSavedBrush = win32::SelectObject(dc, win32::GetStockObject(win32::BLACK_BRUSH));
    fSavedPen = win32::SelectObject(dc, win32::GetStockObject(win32::BLACK_PEN));
    fSavedFont = win32::SelectObject(dc, win32::GetStockObject(win32::SYSTEM_FONT));
    fSavedTextColor = win32::GetTextColor(dc);
    fSavedBackColor = win32::GetBkColor(dc);
    win32::GetViewportOrgEx(dc, &fSavedViewportOrigin);
    fStateSaved = true;
    SetDefaultState();
  }
}

void VPainter::SetDefaultState() {
  if (!fCurrentDC) return;
  SetBackColor(0);
  SetFillColor(10);
  SetLineColor(10);
  SetTextColor(10);
  SetFillPattern(6);
  SetLinePattern(6);
  SetLineWidth(1.0);
  SetDrawingMode(0);
  SetThemeFont(5);
  SetTextMode(1);
}

void VPainter::GiveBackIconDC() {
  if (!fIconDC) return;
  if (fIconDCPalette) win32::SelectObject(fIconDC, fIconDCPalette);
  fIconDCPalette = nullptr;
  win32::DeleteDC(fIconDC);
  fIconDC = nullptr;
}

void VPainter::RestoreDCState(bool forget) {
  win32::HDC dc = fCurrentDC;
  if (dc && fManageState && fStateSaved) {
    win32::GdiFlush();
    win32::SetTextAlign(dc, fSavedTextAlign);
    win32::SetViewportOrgEx(dc, fSavedViewportOrigin.x, fSavedViewportOrigin.y, nullptr);
    win32::HGDIOBJ out = win32::SelectObject(dc, fSavedBrush);
    if (out && out != fSavedBrush && out == fFillBrush) {
      win32::DeleteObject(fFillBrush);
      fFillBrush = nullptr;
      fFillBrushDirty = true;
    }
    out = win32::SelectObject(dc, fSavedPen);
    if (out && out != fSavedPen && out == fPen) {
      win32::DeleteObject(fPen);
      fPen = nullptr;
      fPenDirty = true;
    }
    out = win32::SelectObject(dc, fSavedFont);
    // Only a font this painter made goes: the device's own fonts are its owner's.
    if (out && out != fSavedFont) ForgetOwnFont(out);
    fFontDirty = 7;
    win32::SetTextColor(dc, fSavedTextColor);
    win32::SetBkColor(dc, fSavedBackColor);
    fStateSaved = false;
  }
  GiveBackIconDC();
  if (forget) fCurrentDC = fAttachedDC = nullptr;
}

void VPainter::BeginDrawing(win32::HDC dc) {
  if (fBeginDepth == 0 && !IsDrawingOffscreen()) {
    fManageState = true;
    if (!dc) dc = fCurrentDC;
    PushOrigin(-fOriginX, -fOriginY);
    AttachDC(dc);
  }
  ++fBeginDepth;
}

void VPainter::EndDrawing() {
  if (fBeginDepth == 0) return;
  if (fBeginDepth-- == 1 && !IsDrawingOffscreen()) {
    RestoreDCState(false);
    PopOrigin();
    fManageState = false;
  }
}

win32::BOOL VPainter::FlushGdi() {
  const win32::BOOL done = win32::GdiFlush();
  if (!done) ReadLastError();
  return done;
}

void VPainter::Reset() {
  fObjectStack.clear();
  fUserFlagStack.Clear();
  fOriginStack.Clear();
  fBrushStack.clear();
  fPenStack.clear();
  for (win32::HRGN r : fClipStack)
    if (r) win32::DeleteObject(r);
  fClipStack.clear();
  GiveBackIconDC();
  fTextStateStack.Clear();
  fScaleStack.Clear();
  fOriginX = fOriginY = 0;
  fScaleOn = false;
  fScaleX = fScaleY = 1.0;
  fZoomOn = false;
  fZoomX = fZoomY = 1.0;
  fTextFraction = 0;
  fTextExtraX = 0;
  fTextAngle = 0;
  fUserFlag = 0;
  fFontDirty = 7;
  MarkObjectsDirty();
}

// ---- Look.

sWORD VPainter::SetLook(sWORD kind) {
  const sWORD previous = fLookKind;
  if (kind < -1) return previous;
  if (kind != fLookKind && kind <= 5) {
    if (kind == -1 || kind == 2 || kind == 3) kind = 6;
    else if (kind == 1 || kind == 4 || kind == 5) kind = 4;
  }
  // The table ends at kind 7: a kind past it is refused.
  if (kind > 7) return previous;
  fLookKind = kind;
  return previous;
}

VLookHandler* VPainter::GetLookHandler() const { return GetLookHandlerEntry(fLookKind); }

win32::COLORREF VPainter::GetLookColor(uLONG index) const {
  // A painter without a look (kind 0) has no colours to give.
  VLookHandler* handler = GetLookHandler();
  return handler ? handler->GetColor(index) : 0;
}

// ---- Colours.

win32::COLORREF VPainter::PaletteFlagged(win32::COLORREF c) const {
  return Globals().paletteSize > 0 ? c + kPaletteFlag : c;
}

void VPainter::SetLineRGB(win32::COLORREF c) {
  fLineColor = PaletteFlagged(c);
  fPenDirty = true;
}
void VPainter::SetFillRGB(win32::COLORREF c) {
  fFillColor = PaletteFlagged(c);
  fFillBrushDirty = true;
}
void VPainter::SetBackRGB(win32::COLORREF c) {
  fBackColor = PaletteFlagged(c);
  MarkObjectsDirty();
}
void VPainter::SetTextRGB(win32::COLORREF c) {
  fTextColor = PaletteFlagged(c);
  fColorMode = 0;
}

// ---- Patterns, line and modes.

void VPainter::GetStandardPattern(sLONG index, uBYTE* bytes) {
  static const uBYTE table[13][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88},
      {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
      {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF},
      {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
      {0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF},
      {0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10},
      {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08},
      {0x10, 0x28, 0x44, 0x82, 0x01, 0x82, 0x44, 0x28},
  };
  if (index < 0 || index > 12 || !bytes) return;
  std::memcpy(bytes, table[index], 8);
}

void VPainter::SetLinePattern(sLONG index) {
  GetStandardPattern(index, fLinePattern);
  fPenDirty = true;
}
void VPainter::SetFillPattern(sLONG index) {
  GetStandardPattern(index, fFillPattern);
  fFillBrushDirty = true;
}
void VPainter::SetLinePatternBits(const uBYTE* bytes) {
  if (bytes) std::memcpy(fLinePattern, bytes, 8);
  fPenDirty = true;
}
void VPainter::SetFillPatternBits(const uBYTE* bytes) {
  if (bytes) std::memcpy(fFillPattern, bytes, 8);
  fFillBrushDirty = true;
}
void VPainter::GetLinePatternBits(uBYTE* bytes) const { std::memcpy(bytes, fLinePattern, 8); }
void VPainter::GetFillPatternBits(uBYTE* bytes) const { std::memcpy(bytes, fFillPattern, 8); }

void VPainter::SetLineWidth(double width) {
  fLineWidth = width;
  fPenDirty = true;
}
void VPainter::SetLineDash(uBYTE index) {
  fLineDash = index;
  fPenDirty = true;
}
sWORD VPainter::SetDrawingMode(sWORD mode) {
  const sWORD previous = fDrawingMode;
  fDrawingMode = mode;
  fColorMode = 0;
  return previous;
}
sWORD VPainter::SetTextMode(sWORD mode) {
  const sWORD previous = fTextMode;
  fTextMode = mode;
  fColorMode = 0;
  return previous;
}
void VPainter::PushUserFlag(uBYTE value) {
  fUserFlagStack.Push(fUserFlag);
  fUserFlag = value;
}
uBYTE VPainter::PopUserFlag() {
  fUserFlag = fUserFlagStack.Pop();
  return fUserFlag;
}
uBYTE VPainter::SetCopyAlpha(uBYTE alpha) {
  const uBYTE previous = fCopyAlpha;
  fCopyAlpha = alpha;
  return previous;
}

void VPainter::SetGlobalFlagA(bool on) {
  if (Globals().flagA != on) Globals().flagA = on;
}
bool VPainter::GetGlobalFlagA() { return Globals().flagA; }
void VPainter::SetGlobalFlagB(bool on) {
  if (Globals().flagB != on) Globals().flagB = on;
}
bool VPainter::GetGlobalFlagB() { return Globals().flagB; }

// ---- Font state.

void VPainter::SetFontName(const VString& name) {
  if (fFontName.CompareStrict(name, true) == 0 && fFontName.GetLength() == name.GetLength()) return;
  fFontName.AssignValue(name);
  fFontDirty = 7;
}
void VPainter::SetFontSize(double size, bool inPixels) {
  if (size == fFontSize && inPixels == fSizeInPixels) return;
  fFontSize = size;
  fSizeInPixels = inPixels;
  fFontDirty = 7;
}
void VPainter::SetFontFace(uBYTE face) {
  if (face == fFontFace) return;
  fFontFace = face;
  fFontDirty = 7;
}
void VPainter::ClearFontFace() {
  if (fFontFace == 0) return;
  fFontFace = 0;
  fFontDirty = 7;
}
void VPainter::SetFaceBit(uBYTE bit, bool on) {
  const uBYTE face = on ? uBYTE(fFontFace | bit) : uBYTE(fFontFace & ~bit);
  if (face == fFontFace) return;
  fFontFace = face;
  fFontDirty = 7;
}
void VPainter::SetTextAngle(float degrees) {
  fTextAngle = degrees;
  fFontDirty = 7;
}

void VPainter::SetThemeFont(uLONG fontKind) {
  VStr<80> name;
  sWORD size = 8;
  uBYTE bold = 0, italic = 0;
  VLookHandler* handler = GetLookHandler();
  if (!handler || !handler->GetSystemFont(fCurrentDC, fontKind, name, size, bold, italic)) {
    name.SetAnsiCString("MS Sans Serif");
    size = 8;
    bold = italic = 0;
  }
  SetFontName(name);
  SetFontSize(size, false);
  ClearFontFace();
  SetBold(bold);
  SetItalic(italic);
}

// ---- Objects.

win32::HPEN VPainter::NewLinePen() {
  win32::LOGBRUSH brush{};
  win32::HBITMAP pattern = nullptr;
  const sLONG version = VSystem::GetSystemVersion();
  if (AllBytes(fLinePattern, 0xFF)) {
    brush.lbStyle = win32::BS_SOLID;
    brush.lbColor = fLineColor;
    fPatternDrawnSolid = false;
  } else if (AllBytes(fLinePattern, 0x00)) {
    brush.lbStyle = win32::BS_NULL;
    fPatternDrawnSolid = false;
  } else if (version == 3 || version == 5) {
    brush.lbStyle = win32::BS_SOLID;
    brush.lbColor = fLineColor;
    fPatternDrawnSolid = true;
  } else {
    fPatternDrawnSolid = false;
    pattern = PatternBitmap(fLinePattern, false);
    brush.lbStyle = win32::BS_PATTERN;
    brush.lbHatch = reinterpret_cast<uintptr_t>(pattern);
  }
  win32::UINT style = win32::PS_GEOMETRIC | win32::PS_JOIN_MITER;
  if (fLineWidth >= 2.0) style |= win32::PS_ENDCAP_FLAT;
  const double width = ((fScaleX + fScaleY) / 2 * fLineWidth) * ((fZoomX + fZoomY) / 2);
  const sLONG w = paint::Trunc(width);
  win32::HPEN pen = win32::ExtCreatePen(style, win32::UINT(w < 0 ? 0 : w), &brush, 0, nullptr);
  if (pattern) win32::DeleteObject(pattern);
  if (pen && fColorMode == 1 && fCurrentDC) win32::SetTextColor(fCurrentDC, fLineColor);
  return pen;
}

win32::HBRUSH VPainter::NewPatternBrush(const uBYTE* p, win32::COLORREF colour) {
  using namespace win32;
  if (AllBytes(p, 0xFF)) return CreateSolidBrush(colour);
  if (AllBytes(p, 0x00)) return GetStockObject(WHITE_BRUSH);
  if (SameBytes(p, {0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88}) ||
      SameBytes(p, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}) ||
      SameBytes(p, {0x88, 0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88}) ||
      SameBytes(p, {0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF}))
    return CreateHatchBrush(HS_CROSS, colour);
  if (SameBytes(p, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80})) return CreateHatchBrush(HS_BDIAGONAL, colour);
  if (SameBytes(p, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01})) return CreateHatchBrush(HS_FDIAGONAL, colour);
  if (SameBytes(p, {0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82})) return CreateHatchBrush(HS_DIAGCROSS, colour);
  if (AllBytes(p, 0x88) || AllBytes(p, 0x11) || AllBytes(p, 0x22) || AllBytes(p, 0x44))
    return CreateHatchBrush(HS_VERTICAL, colour);
  if (SameBytes(p, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0}) || SameBytes(p, {0, 0xFF, 0, 0, 0, 0xFF, 0, 0}) ||
      SameBytes(p, {0, 0, 0xFF, 0, 0, 0, 0xFF, 0}) || SameBytes(p, {0, 0, 0, 0xFF, 0, 0, 0, 0xFF}))
    return CreateHatchBrush(HS_HORIZONTAL, colour);
  if (fZoomOn) {
    if (Alternates(p, 0x22, 0x88) || Alternates(p, 0x88, 0x22)) return GetStockObject(LTGRAY_BRUSH);
    if (Alternates(p, 0x55, 0xAA) || Alternates(p, 0xAA, 0x55)) return GetStockObject(GRAY_BRUSH);
    if (Alternates(p, 0xDD, 0x77) || Alternates(p, 0x77, 0xDD)) return GetStockObject(DKGRAY_BRUSH);
  }
  HBITMAP bitmap = PatternBitmap(p, true);
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

void VPainter::ApplyColorMode(sWORD kind) {
  if (kind == fColorMode) return;
  fColorMode = kind;
  win32::HDC dc = fCurrentDC;
  if (!dc) return;
  auto rop = [&] {
    switch (fDrawingMode) {
      case 0: win32::SetROP2(dc, win32::R2_COPYPEN); break;
      case 1:
      case 8: win32::SetROP2(dc, win32::R2_MASKPEN); break;
      case 2: win32::SetROP2(dc, win32::R2_NOTXORPEN); break;
      default: break;
    }
  };
  switch (kind) {
    case 1:
    case 2:
      rop();
      win32::SetBkMode(dc, win32::OPAQUE);
      win32::SetBkColor(dc, fBackColor);
      win32::SetTextColor(dc, kind == 1 ? fLineColor : fFillColor);
      break;
    case 3:
      win32::SetBkMode(dc, win32::OPAQUE);
      win32::SetROP2(dc, win32::R2_COPYPEN);
      break;
    case 4:
      win32::SetROP2(dc, win32::R2_COPYPEN);
      if (fTextMode == 0) win32::SetBkMode(dc, win32::OPAQUE);
      else if (fTextMode == 1 || fTextMode == 8) win32::SetBkMode(dc, win32::TRANSPARENT);
      win32::SetBkColor(dc, fBackColor);
      win32::SetTextColor(dc, fTextColor);
      break;
    default: break;
  }
}

void VPainter::ReadLastError() { fLastError = win32::GetLastError(); }

void VPainter::SelectOwn(win32::HGDIOBJ& object, bool& dirty, bool isPen, std::vector<win32::HGDIOBJ>& stack) {
  if (dirty) {
    if (win32::HGDIOBJ made = isPen ? NewLinePen() : NewPatternBrush(fFillPattern, fFillColor)) {
      if (object && !win32::DeleteObject(object)) ReadLastError();
      object = made;
      if (!isPen && fColorMode == 2 && fCurrentDC) win32::SetTextColor(fCurrentDC, fFillColor);
    } else {
      ReadLastError();
    }
    dirty = false;
  }
  // A null handle stands in for a missing object so that the release stays balanced.
  stack.push_back(object && fCurrentDC ? win32::SelectObject(fCurrentDC, object) : nullptr);
}

void VPainter::SelectStock(int stock) {
  fObjectStack.push_back(intptr_t(fCurrentDC ? win32::SelectObject(fCurrentDC, win32::GetStockObject(stock)) : nullptr));
}

void VPainter::SelectBack(std::vector<win32::HGDIOBJ>& stack, bool alsoObject) {
  if (!stack.empty()) {
    win32::HGDIOBJ previous = stack.back();
    stack.pop_back();
    if (previous && fCurrentDC && !win32::SelectObject(fCurrentDC, previous)) ReadLastError();
  }
  if (alsoObject && !fObjectStack.empty()) {
    auto previous = reinterpret_cast<win32::HGDIOBJ>(fObjectStack.back());
    fObjectStack.pop_back();
    if (previous && fCurrentDC) win32::SelectObject(fCurrentDC, previous);
  }
}

void VPainter::UsePen(bool withNullBrush) {
  SelectOwn(fPen, fPenDirty, true, fPenStack);
  ApplyColorMode(1);
  if (withNullBrush) SelectStock(win32::NULL_BRUSH);
}

void VPainter::ReleasePen(bool withNullBrush) { SelectBack(fPenStack, withNullBrush); }

void VPainter::UseFillBrush(bool withNullPen) {
  SelectOwn(fFillBrush, fFillBrushDirty, false, fBrushStack);
  ApplyColorMode(2);
  if (withNullPen) SelectStock(win32::NULL_PEN);
}

void VPainter::ReleaseFillBrush(bool withNullPen) { SelectBack(fBrushStack, withNullPen); }

void VPainter::UseBackBrush() {
  if (fBackBrushDirty) {
    if (fBackBrush && !win32::DeleteObject(fBackBrush)) ReadLastError();
    fBackBrush = win32::CreateSolidBrush(fBackColor);
    if (!fBackBrush) ReadLastError();
    fBackBrushDirty = false;
  }
  ApplyColorMode(3);
  SelectStock(win32::NULL_PEN);
  fObjectStack.push_back(intptr_t(fCurrentDC && fBackBrush ? win32::SelectObject(fCurrentDC, fBackBrush) : nullptr));
}

void VPainter::ReleaseBackBrush() {
  for (int i = 0; i < 2 && !fObjectStack.empty(); ++i) {
    auto previous = reinterpret_cast<win32::HGDIOBJ>(fObjectStack.back());
    fObjectStack.pop_back();
    if (previous && fCurrentDC) win32::SelectObject(fCurrentDC, previous);
  }
}

// ---- Origin, scale and zoom.

double VPainter::FactorX() const { return fZoomOn ? fScaleX * fZoomX : fScaleOn ? fScaleX : 1.0; }
double VPainter::FactorY() const { return fZoomOn ? fScaleY * fZoomY : fScaleOn ? fScaleY : 1.0; }

win32::POINT VPainter::MapPoint(sLONG x, sLONG y) const {
  if (fZoomOn || fScaleOn) return {paint::Add(paint::Trunc(x * FactorX()), fOriginX), paint::Add(paint::Trunc(y * FactorY()), fOriginY)};
  return {paint::Add(x, fOriginX), paint::Add(y, fOriginY)};
}

void VPainter::PushOrigin(sLONG dx, sLONG dy) {
  const sLONG mx = fZoomOn || fScaleOn ? paint::Trunc(dx * FactorX()) : dx;
  const sLONG my = fZoomOn || fScaleOn ? paint::Trunc(dy * FactorY()) : dy;
  fOriginStack.Push(mx);
  fOriginStack.Push(my);
  fOriginX = paint::Add(fOriginX, mx);
  fOriginY = paint::Add(fOriginY, my);
}

void VPainter::PopOrigin() {
  const sLONG my = fOriginStack.Pop(), mx = fOriginStack.Pop();
  fOriginX = sLONG(int64_t(fOriginX) - mx);
  fOriginY = sLONG(int64_t(fOriginY) - my);
}

void VPainter::PushScale(double fx, double fy) {
  // The origin before the push and after it go on the stack too, so that the pop gives the
  // origin back (less the moves pushed meanwhile).
  fScaleStack.Push(fx);
  fScaleStack.Push(fy);
  fScaleStack.Push(fOriginX);
  fScaleStack.Push(fOriginY);
  fScaleX *= fx;
  fScaleY *= fy;
  fOriginX = paint::Trunc(fOriginX * fx);
  fOriginY = paint::Trunc(fOriginY * fy);
  fScaleStack.Push(fOriginX);
  fScaleStack.Push(fOriginY);
  fScaleOn = fScaleX != 1.0 || fScaleY != 1.0;
}

void VPainter::PopScale() {
  if (fScaleStack.GetCount() < 6) return;
  const double afterY = fScaleStack.Pop(), afterX = fScaleStack.Pop();
  const double beforeY = fScaleStack.Pop(), beforeX = fScaleStack.Pop();
  const double fy = fScaleStack.Pop(), fx = fScaleStack.Pop();
  if (fy != 0) fScaleY /= fy;
  if (fx != 0) fScaleX /= fx;
  fOriginX = paint::Trunc(beforeX + (fOriginX - afterX));
  fOriginY = paint::Trunc(beforeY + (fOriginY - afterY));
  fScaleOn = fScaleX != 1.0 || fScaleY != 1.0;
}

bool VPainter::SetDeviceZoom(double zx, double zy) {
  fZoomX = zx;
  fZoomY = zy;
  fZoomOn = zx != 1.0 || zy != 1.0;
  MarkObjectsDirty();
  fFontDirty = 7;
  return fZoomOn;
}

void VPainter::GetOffscreenOrigin(sLONG& x, sLONG& y) const {
  x = y = 0;
  if (!IsDrawingOffscreen() || fObjectStack.size() < 2) return;
  x = sLONG(fObjectStack[fObjectStack.size() - 2]);
  y = sLONG(fObjectStack.back());
}

void VPainter::GetWindowOrigin(sLONG& x, sLONG& y) const {
  sLONG bx, by;
  GetOffscreenOrigin(bx, by);
  const int64_t sx = int64_t(bx) + fOriginX, sy = int64_t(by) + fOriginY;
  if (fZoomOn || fScaleOn) {
    x = FactorX() != 0 ? paint::Trunc(sx / FactorX()) : 0;
    y = FactorY() != 0 ? paint::Trunc(sy / FactorY()) : 0;
  } else {
    x = paint::Trunc(double(sx));
    y = paint::Trunc(double(sy));
  }
}

void VPainter::ToDeviceRect(VRect& rect) const {
  sLONG wx, wy, bx, by;
  GetWindowOrigin(wx, wy);
  GetOffscreenOrigin(bx, by);
  sLONG left = paint::Add(rect.GetLeft(), sLONG(int64_t(wx) - bx)), top = paint::Add(rect.GetTop(), sLONG(int64_t(wy) - by));
  sLONG w = rect.GetWidth(), h = rect.GetHeight();
  if (fZoomOn || fScaleOn) {
    left = paint::Trunc(left * FactorX());
    w = paint::Trunc(w * FactorX());
    top = paint::Trunc(top * FactorY());
    h = paint::Trunc(h * FactorY());
  }
  rect.SetOrigin(left, top);
  rect.SetSize(w, h);
}

win32::RECT VPainter::MapClipRect(const VRect& r) const {
  if (fZoomOn || fScaleOn) {
    const double fx = FactorX(), fy = FactorY();
    const sLONG left = paint::Trunc(r.GetLeft() * fx + fOriginX), top = paint::Trunc(r.GetTop() * fy + fOriginY);
    return {left, top, paint::Trunc(left + r.GetWidth() * fx), paint::Trunc(top + r.GetHeight() * fy)};
  }
  const sLONG left = paint::Add(r.GetLeft(), fOriginX), top = paint::Add(r.GetTop(), fOriginY);
  return {left, top, paint::Add(left, r.GetWidth()), paint::Add(top, r.GetHeight())};
}

win32::RECT VPainter::MapShape(sLONG left, sLONG top, sLONG w, sLONG h, bool withFill) const {
  const int plus = withFill ? 1 : 0;
  if (fZoomOn || fScaleOn) {
    const double sx = fScaleX, sy = fScaleY, zx = fZoomOn ? fZoomX : 1.0, zy = fZoomOn ? fZoomY : 1.0;
    return {paint::Trunc(fOriginX + left * sx * zx), paint::Trunc(fOriginY + top * sy * zy),
            paint::Trunc(fOriginX + zx * (sx * (double(left) + w)) + plus),
            paint::Trunc(fOriginY + zy * (sy * (double(top) + h)) + plus)};
  }
  const sLONG l = paint::Add(left, fOriginX), t = paint::Add(top, fOriginY);
  return {l, t, paint::Add(paint::Add(l, w), plus), paint::Add(paint::Add(t, h), plus)};
}

// ---- Clipping.

void VPainter::SaveClip(bool exclude) {
  win32::HDC dc = fCurrentDC;
  win32::HRGN region = win32::CreateRectRgn(0, 0, 0, 0);
  if (!dc || !region || win32::GetClipRgn(dc, region) != 1) {
    if (region) win32::DeleteObject(region);
    fClipStack.push_back(nullptr);
    return;
  }
  fClipStack.push_back(region);
  if (exclude) {
    win32::RECT box;
    win32::GetRgnBox(region, &box);
    win32::ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  }
}

void VPainter::RestoreClip() {
  win32::HRGN region = nullptr;
  if (!fClipStack.empty()) {
    region = fClipStack.back();
    fClipStack.pop_back();
  }
  if (fCurrentDC && win32::SelectClipRgn(fCurrentDC, region) == win32::RGN_ERROR) ReadLastError();
  if (region) win32::DeleteObject(region);
}

namespace {
void ClipToRect(win32::HDC dc, const win32::RECT& r, bool intersect, VPainter* painter) {
  if (!dc) return;
  if (intersect) {
    if (win32::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom) == win32::RGN_ERROR) painter->ReadLastError();
    return;
  }
  win32::HRGN region = win32::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  if (!region || win32::SelectClipRgn(dc, region) == win32::RGN_ERROR) painter->ReadLastError();
  if (region) win32::DeleteObject(region);
}
void ClipToRegion(win32::HDC dc, win32::HRGN region, bool intersect, VPainter* painter) {
  if (!dc || !region) return;
  const int done = intersect ? win32::ExtSelectClipRgn(dc, region, win32::RGN_AND) : win32::SelectClipRgn(dc, region);
  if (done == win32::RGN_ERROR) painter->ReadLastError();
}
}  // namespace

win32::HRGN paint::ScaledRegionCopy(win32::HRGN source, double fx, double fy, sLONG left, sLONG top) {
  win32::RECT box;
  if (win32::GetRgnBox(source, &box) == win32::RGN_ERROR) return nullptr;
  const uint32_t size = win32::GetRegionData(source, 0, nullptr);
  std::vector<uint8_t> data(size);
  if (!size || win32::GetRegionData(source, size, data.data()) != size) return win32::CreateRectRgn(0, 0, 0, 0);
  uint32_t count;
  std::memcpy(&count, data.data() + 8, 4);
  win32::HRGN result = win32::CreateRectRgn(0, 0, 0, 0);
  for (uint32_t i = 0; i < count && 32 + (i + 1) * 16 <= size; ++i) {
    win32::RECT r;
    std::memcpy(&r, data.data() + 32 + i * 16, 16);
    const sLONG l = paint::Trunc(left + (double(r.left) - box.left) * fx), t = paint::Trunc(top + (double(r.top) - box.top) * fy);
    const sLONG rr = paint::Trunc(left + (double(r.right) - box.left) * fx), b = paint::Trunc(top + (double(r.bottom) - box.top) * fy);
    win32::HRGN piece = win32::CreateRectRgn(l, t, rr, b);
    win32::CombineRgn(result, result, piece, win32::RGN_OR);
    win32::DeleteObject(piece);
  }
  return result;
}

win32::RECT VPainter::FrameDeviceRect(VFrame* frame, const VRect* rect, bool applyScroll) const {
  sLONG fx, fy, bx, by;
  frame->GetWindowPosition(fx, fy);
  GetOffscreenOrigin(bx, by);
  const double kx = FactorX(), ky = FactorY();
  sLONG left = 0, top = 0, width = frame->GetWidth(), height = frame->GetHeight();
  if (rect) {
    left = rect->GetLeft(), top = rect->GetTop(), width = rect->GetWidth(), height = rect->GetHeight();
    // A clip follows a scrolled view's contents; the visibility test takes the rectangle as given.
    if (applyScroll && frame->IsScrolledView()) {
      sLONG sx, sy;
      frame->GetScrollPosition(sx, sy);
      left = paint::Add(left, -sx);
      top = paint::Add(top, -sy);
    }
  }
  win32::RECT r;
  r.left = paint::Trunc((double(left) + fx) * kx - bx);
  r.right = paint::Trunc(r.left + width * kx);
  r.top = paint::Trunc((double(top) + fy) * ky - by);
  r.bottom = paint::Trunc(r.top + height * ky);
  return r;
}

void VPainter::SetClipToFrame(VFrame* frame, const VRect* rect, bool intersect) {
  if (frame) ClipToRect(fCurrentDC, FrameDeviceRect(frame, rect, true), intersect, this);
}

bool VPainter::IsFrameRectVisible(VFrame* frame, const VRect* rect) const {
  if (!frame || !fCurrentDC) return false;
  const win32::RECT r = FrameDeviceRect(frame, rect, false);
  return win32::RectVisible(fCurrentDC, &r);
}

void VPainter::SetClipToFrameRegion(VFrame* frame, VRegion& region, bool intersect) {
  if (!frame) return;
  sLONG fx, fy, ox, oy;
  frame->GetWindowPosition(fx, fy);
  GetOffscreenOrigin(ox, oy);
  if (frame->IsScrolledView()) {
    sLONG sx, sy;
    frame->GetScrollPosition(sx, sy);
    ox = paint::Add(ox, sx);
    oy = paint::Add(oy, sy);
  }
  win32::HRGN handle = region.GetHandle();
  if (fZoomOn || fScaleOn) {
    const double kx = FactorX(), ky = FactorY();
    win32::HRGN copy = paint::ScaledRegionCopy(handle, kx, ky, paint::Trunc((double(fx) + region.GetLeft()) * kx - ox),
                                        paint::Trunc((double(fy) + region.GetTop()) * ky - oy));
    ClipToRegion(fCurrentDC, copy, intersect, this);
    if (copy) win32::DeleteObject(copy);
    return;
  }
  const sLONG dx = sLONG(int64_t(fx) - ox), dy = sLONG(int64_t(fy) - oy);
  if (win32::OffsetRgn(handle, dx, dy) == win32::RGN_ERROR) {
    ReadLastError();
    return;
  }
  ClipToRegion(fCurrentDC, handle, intersect, this);
  win32::OffsetRgn(handle, -dx, -dy);
}

void VPainter::SetClipRect(const VRect& rect, bool intersect) { ClipToRect(fCurrentDC, MapClipRect(rect), intersect, this); }

void VPainter::SetClipRegion(VRegion& region, bool intersect) {
  win32::HRGN handle = region.GetHandle();
  win32::HRGN copy;
  if (fZoomOn || fScaleOn) {
    copy = paint::ScaledRegionCopy(handle, FactorX(), FactorY(), paint::Trunc(region.GetLeft() * FactorX()),
                            paint::Trunc(region.GetTop() * FactorY()));
  } else {
    copy = win32::CreateRectRgn(0, 0, 0, 0);
    if (copy) win32::CombineRgn(copy, handle, nullptr, win32::RGN_COPY);
  }
  if (!copy) {
    ReadLastError();
    return;
  }
  if (win32::OffsetRgn(copy, fOriginX, fOriginY) != win32::RGN_ERROR) ClipToRegion(fCurrentDC, copy, intersect, this);
  else ReadLastError();
  win32::DeleteObject(copy);
}

void VPainter::SetClipRectDevice(const VRect& rect, bool intersect) {
  ClipToRect(fCurrentDC, {rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom()}, intersect, this);
}

void VPainter::SetClipRegionDevice(VRegion& region, bool intersect) {
  ClipToRegion(fCurrentDC, region.GetHandle(), intersect, this);
}

void VPainter::SelectClipRegion(VRegion& region) {
  if (fCurrentDC) win32::SelectClipRgn(fCurrentDC, region.GetHandle());
}

void VPainter::GetClipRegion(VRegion& out) const {
  win32::HRGN handle = out.GetHandle();
  if (!fCurrentDC || win32::GetClipRgn(fCurrentDC, handle) != 1)
    win32::SetRectRgn(handle, -32768, -32768, -32768 + 65535, -32768 + 65535);
  out.UpdateBounds();
}

bool VPainter::IsRectVisible(const VRect& rect) const {
  if (!fCurrentDC) return false;
  const win32::RECT r = MapClipRect(rect);
  return win32::RectVisible(fCurrentDC, &r);
}

bool VPainter::IsDeviceRectVisible(const VRect& rect) const {
  if (!fCurrentDC) return false;
  const win32::RECT r{rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom()};
  return win32::RectVisible(fCurrentDC, &r);
}

bool VPainter::IsRegionVisible(VRegion& region) const {
  if (!fCurrentDC) return false;
  win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
  if (!clip) return false;
  if (win32::GetClipRgn(fCurrentDC, clip) != 1) win32::SetRectRgn(clip, INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
  const int kind = win32::CombineRgn(clip, clip, region.GetHandle(), win32::RGN_AND);
  win32::DeleteObject(clip);
  return kind == win32::SIMPLEREGION || kind == win32::COMPLEXREGION;
}

}  // namespace oldbox
