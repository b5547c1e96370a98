#include "legacy/toolbox/graphics/VLookHandler.h"

#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/winlook/XWinSystem.h"

namespace oldbox {

namespace {

constexpr win32::COLORREF Grey(uBYTE level) { return win32::RGB(level, level, level); }
constexpr win32::COLORREF kAllBits = 0xFFFFFFFF;

win32::COLORREF SysColor(sLONG index) {
  const nexa::VColor c = nexa::XWinSystem::GetSysColor(index);
  return win32::RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
}

// Macintosh, printing and Cop colours of the control roles 17 to 36 and 59 to 65; 0 marks the
// look's fallback (none of these roles is black by a zero entry: black is written kBlack).
constexpr win32::COLORREF kBlack = 0x01000000;
struct ControlColours {
  win32::COLORREF mac, print, cop;
};
const ControlColours* ControlRole(uLONG index) {
  static const ControlColours roles[] = {
      /*17*/ {Grey(221), Grey(221), Grey(221)},
      /*18*/ {Grey(221), Grey(221), Grey(221)},
      /*19*/ {Grey(238), Grey(238), Grey(238)},
      /*20*/ {Grey(238), Grey(238), Grey(255)},
      /*21*/ {Grey(102), Grey(102), Grey(136)},
      /*22*/ {Grey(102), Grey(102), Grey(102)},
      /*23*/ {Grey(153), Grey(153), Grey(153)},
      /*24*/ {Grey(255), Grey(255), Grey(255)},
      /*25*/ {kBlack, kBlack, kBlack},
      /*26*/ {kBlack, kBlack, kBlack},
      /*27*/ {Grey(255), Grey(255), Grey(255)},
      /*28*/ {kBlack, kBlack, 0},
      /*29*/ {Grey(136), Grey(136), Grey(136)},
      /*30*/ {win32::RGB(153, 204, 255), Grey(170), win32::RGB(153, 204, 255)},
      /*31*/ {kBlack, kBlack, kBlack},
      /*32*/ {Grey(255), Grey(255), Grey(255)},
      /*33*/ {Grey(221), Grey(221), Grey(221)},
      /*34*/ {Grey(102), Grey(102), win32::RGB(51, 51, 153)},
      /*35*/ {Grey(255), Grey(255), Grey(255)},
      /*36*/ {win32::RGB(255, 255, 170), Grey(170), win32::RGB(255, 255, 170)},
  };
  if (index >= 17 && index <= 36) return &roles[index - 17];
  return nullptr;
}

win32::COLORREF Resolve(win32::COLORREF entry, win32::COLORREF fallback) {
  if (entry == kBlack) return 0;
  return entry ? entry : fallback;
}

// The Cop look's highlight text: white on a highlight of pure black or pure white, else black.
win32::COLORREF CopHighlightText() {
  const win32::COLORREF c = SysColor(nexa::COLOR_HIGHLIGHT);
  const uint32_t r = win32::GetRValue(c) * 257u, g = win32::GetGValue(c) * 257u, b = win32::GetBValue(c) * 257u;
  const bool allZero = r == 0 && g == 0 && b == 0, allFull = r == 65535 && g == 65535 && b == 65535;
  return allZero || allFull ? Grey(255) : 0;
}

// The primary language of the user's default language, as Windows numbers them (0 neutral).
int UserPrimaryLanguage() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (!v || !*v) continue;
    if (!std::strcmp(v, "C") || !std::strcmp(v, "POSIX") || !std::strncmp(v, "C.", 2)) return 0;
    static const struct {
      const char* code;
      int language;
    } known[] = {{"en", 9}, {"fr", 12}, {"de", 7}, {"es", 10}, {"it", 16}, {"ja", 17}, {"nl", 19}, {"pt", 22}};
    for (const auto& k : known)
      if (!std::strncmp(v, k.code, 2)) return k.language;
    return 255;  // another language
  }
  return 0;
}

// The fonts of the desktop's non-client metrics: menu, message and icon title.
struct SystemFontRecord {
  const char* face;
  sLONG height;  // pixels, negative: the character height
  sLONG weight;
  uBYTE italic;
};
SystemFontRecord NonClientFont(uLONG kind) {
  (void)kind;  // the default desktop uses one face for the three
  return {"Segoe UI", -12, 400, 0};
}

}  // namespace

bool VLookHandler::DrawPart(VPainter*, uLONG, sLONG, sLONG, sLONG, sLONG, sLONG, const VString*, VObject*) {
  return false;
}

bool VLookHandler::GetFixedColor(uLONG index, win32::COLORREF& out) {
  static const win32::COLORREF palette[17] = {
      Grey(255), Grey(230), Grey(204), Grey(179), Grey(153), Grey(128), Grey(104), Grey(77), Grey(52), Grey(26),
      Grey(0), win32::RGB(255, 0, 0), win32::RGB(0, 255, 0), win32::RGB(0, 0, 255), win32::RGB(255, 255, 0),
      win32::RGB(255, 15, 255), win32::RGB(0, 255, 255)};
  if (index > 16) return false;
  out = palette[index];
  return true;
}

bool VFixedFontLookHandler::GetSystemFont(win32::HDC, uLONG kind, VString& name, sWORD& points, uBYTE& bold,
                                          uBYTE& italic) {
  const char* face = nullptr;
  sWORD size = 0;
  uBYTE heavy = 0;
  switch (kind) {
    case 0:
    case 2: face = "Arial", size = 10, heavy = 1; break;
    case 1:
    case 4:
    case 5: face = "MS Sans Serif", size = 8; break;
    case 6: face = "Times New Roman", size = 10; break;
    case 7: face = "Arial", size = 10; break;
    default: return false;
  }
  name.SetAnsiCString(face);
  points = size;
  bold = heavy;
  italic = 0;
  return true;
}

win32::COLORREF VMacLookHandler::GetColor(uLONG index) {
  win32::COLORREF c;
  if (GetFixedColor(index, c)) return c;
  if (const ControlColours* role = ControlRole(index)) return Resolve(role->mac, kAllBits);
  switch (index) {
    case 60: return SysColor(nexa::COLOR_BTNFACE);
    case 61: return 0;
    case 62: return win32::RGB(153, 204, 255);
    case 65: return Grey(136);
    default: return kAllBits;
  }
}

win32::COLORREF VPrintLookHandler::GetColor(uLONG index) {
  win32::COLORREF c;
  if (GetFixedColor(index, c)) return c;
  if (const ControlColours* role = ControlRole(index)) return Resolve(role->print, 0);
  switch (index) {
    case 60: return Grey(204);
    case 62: return Grey(170);
    case 65: return Grey(136);
    default: return 0;  // 61 is black too
  }
}

win32::COLORREF VCopLookHandler::GetColor(uLONG index) {
  win32::COLORREF c;
  if (GetFixedColor(index, c)) return c;
  const win32::COLORREF fallback = win32::RGB(255, 15, 255);
  if (index == 28 || index == 61) return CopHighlightText();
  if (const ControlColours* role = ControlRole(index)) return Resolve(role->cop, fallback);
  static const win32::COLORREF more[] = {
      /*37*/ Grey(238), Grey(221), Grey(204), Grey(187), Grey(170), Grey(153), Grey(136), Grey(119), Grey(102),
      /*46*/ kAllBits, Grey(68), Grey(34), Grey(238), win32::RGB(204, 204, 255), win32::RGB(153, 153, 255),
      /*52*/ win32::RGB(102, 102, 204), win32::RGB(51, 51, 153), win32::RGB(0, 0, 136), win32::RGB(0, 0, 85),
      /*56*/ 0, win32::RGB(102, 102, 204), win32::RGB(0, 0, 136), Grey(136), Grey(187)};
  if (index >= 37 && index <= 60) return more[index - 37];
  switch (index) {
    case 62: return Grey(187);
    case 65: return Grey(136);
    default: return fallback;
  }
}

win32::COLORREF VWinLookHandler::GetColor(uLONG index) {
  win32::COLORREF c;
  if (GetFixedColor(index, c)) return c;
  using namespace nexa;
  const sLONG version = VSystem::GetSystemVersion();
  switch (index) {
    case 17:
    case 18: return SysColor(COLOR_BTNFACE);
    case 19: return SysColor(COLOR_3DLIGHT);
    case 20: return SysColor(COLOR_BTNHIGHLIGHT);
    case 21: return SysColor(COLOR_BTNSHADOW);
    case 22: return SysColor(COLOR_3DDKSHADOW);
    case 23: return SysColor(COLOR_SCROLLBAR);
    case 24: return SysColor(COLOR_CAPTIONTEXT);
    case 25: return SysColor(COLOR_WINDOWTEXT);
    case 26: return SysColor(COLOR_BTNTEXT);
    case 27: return SysColor(COLOR_WINDOW);
    case 28: return SysColor(COLOR_HIGHLIGHTTEXT);
    case 29: return SysColor(COLOR_GRAYTEXT);
    case 30: return SysColor(COLOR_HIGHLIGHT);
    case 31: return SysColor(version == 4 ? COLOR_MENUTEXT : COLOR_BTNTEXT);
    case 32: return SysColor(COLOR_HIGHLIGHTTEXT);
    case 33: return SysColor(version == 7 ? COLOR_BTNFACE : COLOR_MENU);
    case 34: return SysColor(COLOR_HIGHLIGHT);
    case 35: return SysColor(COLOR_INFOTEXT);
    case 36: return SysColor(COLOR_INFOBK);
    case 59: return SysColor(COLOR_WINDOWTEXT);
    case 60: return SysColor(COLOR_BTNFACE);
    case 61: return SysColor(COLOR_HIGHLIGHTTEXT);
    case 62: return SysColor(COLOR_HIGHLIGHT);
    case 65: return SysColor(COLOR_GRAYTEXT);
    case 66: return SysColor(COLOR_HIGHLIGHT);
    case 67: return SysColor(COLOR_BTNFACE);
    case 68: return SysColor(COLOR_HIGHLIGHTTEXT);
    case 69:
    case 70:
    case 71: return SysColor(COLOR_WINDOWTEXT);
    default: return kAllBits;
  }
}

bool VWinLookHandler::GetSystemFont(win32::HDC dc, uLONG kind, VString& name, sWORD& points, uBYTE& bold,
                                    uBYTE& italic) {
  if (kind > 7) return false;
  if (kind == 6 || kind == 7) {
    const int language = UserPrimaryLanguage();
    if (language == 0 || language == 9 || language == 12 || language == 7) {
      name.SetAnsiCString(kind == 6 ? "Times New Roman" : "Arial");
      points = 10;
      bold = 0;
      italic = 0;
      return true;
    }
  }
  const SystemFontRecord font = NonClientFont(kind);
  win32::HDC measuring = dc ? dc : win32::CreateCompatibleDC(nullptr);
  if (!measuring) return false;
  const int dpi = win32::GetDeviceCaps(measuring, win32::LOGPIXELSY);
  if (!dc) win32::DeleteDC(measuring);
  if (dpi <= 0) return false;
  name.SetAnsiCString(font.face);
  const int64_t height = font.height < 0 ? -int64_t(font.height) : font.height;
  // MulDiv rounds half away from zero.
  points = sWORD((height * 72 * 2 + dpi) / (2 * dpi));
  bold = font.weight > 500;
  italic = font.italic != 0;
  return true;
}

sLONG VWinLookHandler::GetMetric(uLONG kind) {
  using nexa::XWinSystem;
  switch (kind) {
    case 0: return 1;
    case 1: return XWinSystem::GetSystemMetrics(nexa::SM_CXHSCROLL);
    case 2:
    case 5: return XWinSystem::GetSystemMetrics(nexa::SM_CXVSCROLL);
    case 3: return XWinSystem::GetSystemMetrics(nexa::SM_CXHTHUMB);
    case 7:
    case 8:
    case 9: return GetMetric(2);
    case 10: return 18;
    case 11: return 12;
    case 12: return 17;
    case 13:
    case 14: return 9;
    default: return 0;
  }
}

sLONG VXPLookHandler::GetMetric(uLONG kind) {
  if (!nexa::XWinSystem::IsAppThemed()) return VWinLookHandler::GetMetric(kind);
  switch (kind) {
    case 6: return 1;
    case 11: return 14;
    case 12: return 20;
    case 13:
    case 14:
      if (fGlyphWidth < 0 || fGlyphHeight < 0) {
        win32::HDC screen = win32::CreateCompatibleDC(nullptr);
        win32::SIZE size;
        constexpr sLONG kTreeView = 12, kGlyph = 2, kOpened = 2, kDrawSize = 2;
        if (fTheme.OpenClass(nullptr, kTreeView)) {
          fTheme.GetThemePartSize(screen, kGlyph, kOpened, nullptr, kDrawSize, &size);
          fTheme.CloseClass();
        }
        if (screen) win32::DeleteDC(screen);
        fGlyphWidth = sWORD(size.cx);
        fGlyphHeight = sWORD(size.cy);
      }
      return kind == 14 ? fGlyphWidth : fGlyphHeight;
    default: return VWinLookHandler::GetMetric(kind);
  }
}

namespace {
sLONG FixedMetric(uLONG kind, bool cop) {
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 5: return 16;
    case 7: return cop ? 24 : 16;
    case 8:
    case 9: return cop ? 22 : 16;
    case 10: return 18;
    case 11: return cop ? 0 : 12;
    default: return 0;
  }
}
}  // namespace

sLONG VMacLookHandler::GetMetric(uLONG kind) { return FixedMetric(kind, false); }
sLONG VPrintLookHandler::GetMetric(uLONG kind) { return FixedMetric(kind, false); }
sLONG VCopLookHandler::GetMetric(uLONG kind) { return FixedMetric(kind, true); }

namespace {
VLookHandler*& Entry(sLONG kind) {
  static VLookHandler* table[8] = {};
  return table[kind];
}
}  // namespace

void CreateLookHandlers() {
  DeleteLookHandlers();
  Entry(1) = new (std::nothrow) VMacLookHandler;
  Entry(2) = new (std::nothrow) VWinLookHandler;
  Entry(4) = new (std::nothrow) VCopLookHandler;
  Entry(5) = new (std::nothrow) VCopLookHandler;
  Entry(3) = new (std::nothrow) VWinLookHandler;
  const sLONG version = VSystem::GetSystemVersion();
  const bool themed = version == 7 || version == 8 || version == 10 || version == 11 || version == 12;
  Entry(6) = themed ? static_cast<VLookHandler*>(new (std::nothrow) VXPLookHandler)
                    : static_cast<VLookHandler*>(new (std::nothrow) VWinLookHandler);
  Entry(7) = new (std::nothrow) VPrintLookHandler;
}

void DeleteLookHandlers() {
  for (sLONG k = 0; k < 8; ++k) {
    delete Entry(k);
    Entry(k) = nullptr;
  }
}

VLookHandler* GetLookHandlerEntry(sLONG kind) { return kind >= 0 && kind < 8 ? Entry(kind) : nullptr; }

VLookHandler* GetLookHandlerForKind(sLONG kind) {
  return kind >= 1 && kind <= 7 ? Entry(kind) : Entry(6);
}

}  // namespace oldbox
