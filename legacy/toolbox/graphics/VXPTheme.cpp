#include "legacy/toolbox/graphics/VXPTheme.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/winlook/XWinNativeDC.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

namespace oldbox {

namespace {

const char* const kClassNames[19] = {"",      "BUTTON",  "TOOLBAR", "HEADER",      "TAB",    "SCROLLBAR", "TRACKBAR",
                                     "PROGRESS", "EDIT", "COMBOBOX", "GLOBALS", "Rebar", "TREEVIEW", "EXPLORERBAR",
                                     "WINDOW", "SPIN",   "NAVIGATION", "MENU", "TOOLTIP"};

struct ThemeModule {
  bool attempted = false;
  bool loaded = false;
  HTHEME cache[19] = {};
  std::vector<CXPTheme*> registry;
};
ThemeModule& ThemeModuleState() {
  static ThemeModule m;
  return m;
}

// The library's entries: the drawing layer's themes stand for the system's.
HTHEME LibraryOpenThemeData(void*, const UniChar* classList) {
  if (!classList) return nullptr;
  std::string name;
  for (const UniChar* c = classList; *c && *c != ';'; ++c) name += char(*c);
  for (sLONG id = 1; id < 32; ++id) {
    const char* known = nexa::XWinUxTheme::GetClassName(id);
    if (known && *known && strcasecmp(known, name.c_str()) == 0) {
      auto* theme = new (std::nothrow) nexa::XWinUxTheme;
      if (theme && theme->Open(id)) return theme;
      delete theme;
      return nullptr;
    }
  }
  return nullptr;
}
HRESULT LibraryCloseThemeData(HTHEME theme) {
  if (!theme) return E_FAIL;
  theme->Close();
  delete theme;
  return S_OK;
}
HRESULT LibraryGetThemePartSize(HTHEME theme, win32::HDC, sLONG part, sLONG state, const win32::RECT* rect,
                                sLONG sizeKind, win32::SIZE* out) {
  if (!theme || !out) return E_FAIL;
  nexa::XWinRect r;
  if (rect) r = nexa::XWinRect(rect->left, rect->top, rect->right, rect->bottom);
  sLONG w = 0, h = 0;
  if (!theme->GetPartSize(part, state, rect ? &r : nullptr, sizeKind, w, h)) return E_FAIL;
  out->cx = w;
  out->cy = h;
  return S_OK;
}
bool DrawOnSurface(HTHEME theme, nexa::VDrawSurface* surface, sLONG part, sLONG state, const win32::RECT& r) {
  auto context = nexa::VRefPtr<nexa::VCairoGraphicContext>::Adopt(
      new nexa::VCairoGraphicContext(surface, nexa::VCairoGraphicContext::kSurface));
  nexa::XWinNativeDC native(context.Get());
  return theme->DrawBackground(native, part, state, nexa::XWinRect(r.left, r.top, r.right, r.bottom));
}

// A memory DC draws on its bitmap, which is no surface (the views' off-screen buffers are such
// DCs): the part is drawn on a surface of its own over a copy of the bitmap's pixels there, then
// copied back through the DC. The surface covers only what the DC can show of the part (its clip,
// within the bitmap): a part rectangle a stored layout made huge costs no more than the bitmap.
HRESULT DrawOnBitmap(HTHEME theme, win32::HDC dc, sLONG part, sLONG state, const win32::RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return S_OK;
  // The rectangle is in the device's pixels; the copies and the clip box in the DC's logical units.
  win32::POINT viewport{}, window{};
  win32::GetViewportOrgEx(dc, &viewport);
  win32::GetWindowOrgEx(dc, &window);
  const sLONG8 dx = sLONG8(window.x) - viewport.x, dy = sLONG8(window.y) - viewport.y;
  win32::RECT clip{};
  if (win32::GetClipBox(dc, &clip) == win32::RGN_ERROR) return E_FAIL;
  const sLONG8 left = std::max<sLONG8>(r.left + dx, clip.left), top = std::max<sLONG8>(r.top + dy, clip.top);
  const sLONG8 right = std::min<sLONG8>(r.right + dx, clip.right), bottom = std::min<sLONG8>(r.bottom + dy, clip.bottom);
  if (right <= left || bottom <= top) return S_OK;
  const int width = int(right - left), height = int(bottom - top), x = int(left), y = int(top);
  if (width > 16384 || height > 16384) return E_FAIL;
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
  win32::HDC buffer = surface ? win32::CreateSurfaceDC(surface.Get()) : nullptr;
  if (!buffer) return E_FAIL;
  win32::BitBlt(buffer, 0, 0, width, height, dc, x, y, win32::SRCCOPY);
  const win32::RECT onSurface{int(r.left + dx - left), int(r.top + dy - top), int(r.right + dx - left),
                              int(r.bottom + dy - top)};
  const bool drawn = DrawOnSurface(theme, surface.Get(), part, state, onSurface);
  if (drawn) win32::BitBlt(dc, x, y, width, height, buffer, 0, 0, win32::SRCCOPY);
  win32::DeleteDC(buffer);
  return drawn ? S_OK : E_FAIL;
}

HRESULT LibraryDrawThemeBackground(HTHEME theme, win32::HDC dc, sLONG part, sLONG state, const win32::RECT* rect) {
  if (!theme || !dc || !rect) return E_FAIL;
  nexa::VDrawSurface* surface = win32::GetSurfaceOfDC(dc);
  if (!surface)
    return win32::GetObjectType(reinterpret_cast<win32::HGDIOBJ>(dc)) == win32::OBJ_MEMDC ? DrawOnBitmap(theme, dc, part, state, *rect)
                                                                                        : E_FAIL;
  return DrawOnSurface(theme, surface, part, state, *rect) ? S_OK : E_FAIL;
}
HRESULT LibraryGetThemeColor(HTHEME theme, sLONG part, sLONG state, sLONG property, win32::COLORREF* out) {
  nexa::VColor c;
  if (!theme || !out || !theme->GetColor(part, state, property, c)) return E_FAIL;
  *out = win32::RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
  return S_OK;
}
HRESULT LibraryGetThemeInt(HTHEME theme, sLONG part, sLONG state, sLONG property, sLONG* out) {
  if (!theme || !out || !theme->GetInt(part, state, property, *out)) return E_FAIL;
  return S_OK;
}
win32::COLORREF LibraryGetThemeSysColor(HTHEME, sLONG index) {
  const nexa::VColor c = nexa::XWinSystem::GetSysColor(index);
  return win32::RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
}
win32::BOOL LibraryIsAppThemed() { return nexa::XWinSystem::IsAppThemed(); }
HRESULT LibraryDrawThemeBackgroundEx(HTHEME, win32::HDC, sLONG, sLONG, const win32::RECT*, const void*) { return E_FAIL; }

// Without the library.
HTHEME FallbackOpenThemeData(void*, const UniChar*) { return nullptr; }
HRESULT FallbackCloseThemeData(HTHEME) { return E_FAIL; }
HRESULT FallbackGetThemePartSize(HTHEME, win32::HDC, sLONG, sLONG, const win32::RECT*, sLONG, win32::SIZE*) {
  return E_FAIL;
}
HRESULT FallbackDrawThemeBackground(HTHEME, win32::HDC, sLONG, sLONG, const win32::RECT*) { return E_FAIL; }
HRESULT FallbackGetThemeColor(HTHEME, sLONG, sLONG, sLONG, win32::COLORREF*) { return E_FAIL; }
HRESULT FallbackGetThemeInt(HTHEME, sLONG, sLONG, sLONG, sLONG*) { return E_FAIL; }
win32::COLORREF FallbackGetThemeSysColor(HTHEME, sLONG) { return win32::RGB(255, 255, 255); }
win32::BOOL FallbackFalse() { return 0; }
HRESULT FallbackDrawThemeBackgroundEx(HTHEME, win32::HDC, sLONG, sLONG, const win32::RECT*, const void*) { return E_FAIL; }

struct ThemeLibraryEntry {
  const char* name;
  void* address;
};
const ThemeLibraryEntry kLibraryEntries[] = {
    {"OpenThemeData", reinterpret_cast<void*>(&LibraryOpenThemeData)},
    {"CloseThemeData", reinterpret_cast<void*>(&LibraryCloseThemeData)},
    {"GetThemePartSize", reinterpret_cast<void*>(&LibraryGetThemePartSize)},
    {"GetThemeColor", reinterpret_cast<void*>(&LibraryGetThemeColor)},
    {"GetThemeInt", reinterpret_cast<void*>(&LibraryGetThemeInt)},
    {"GetThemeSysColor", reinterpret_cast<void*>(&LibraryGetThemeSysColor)},
    {"IsThemeActive", reinterpret_cast<void*>(&LibraryIsAppThemed)},
    {"IsAppThemed", reinterpret_cast<void*>(&LibraryIsAppThemed)},
    {"DrawThemeBackgroundEx", reinterpret_cast<void*>(&LibraryDrawThemeBackgroundEx)},
    {"DrawThemeBackground", reinterpret_cast<void*>(&LibraryDrawThemeBackground)},
};

// Each wrapper keeps its entry once resolved; an unload forgets them all.
struct ResolvedEntries {
  void* open = nullptr;
  void* close = nullptr;
  void* partSize = nullptr;
  void* background = nullptr;
  void* color = nullptr;
  void* integer = nullptr;
  void* sysColor = nullptr;
  void* active = nullptr;
  void* themed = nullptr;
};
ResolvedEntries& ResolvedThemeEntries() {
  static ResolvedEntries r;
  return r;
}

template <class Proc>
Proc ResolveWrapped(void*& slot, const char* name, Proc fallback) {
  if (!slot) slot = CXPTheme::ResolveThemeEntry(name, reinterpret_cast<void*>(fallback));
  // An entry the library lacks answers as the fallback does.
  return slot ? reinterpret_cast<Proc>(slot) : fallback;
}

void UnregisterTheme(CXPTheme* theme) {
  auto& r = ThemeModuleState().registry;
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i] == theme) {
      r.erase(r.begin() + long(i));
      return;
    }
}

}  // namespace

CXPTheme::CXPTheme() { ThemeModuleState().registry.push_back(this); }

CXPTheme::CXPTheme(HTHEME theme) : CXPTheme() {
  fStack.push_back(intptr_t(fTheme));
  fTheme = theme;
}

CXPTheme::CXPTheme(void* window, const UniChar* classList) : CXPTheme() { OpenThemeData(window, classList); }

CXPTheme::~CXPTheme() {
  UnregisterTheme(this);
  // The class handles are shared by every theme object: the last one to go closes them.
  if (ThemeModuleState().registry.empty()) CloseThemeData();
}

sLONG CXPTheme::CountThemeObjects() { return sLONG(ThemeModuleState().registry.size()); }

const char* CXPTheme::GetClassName(sLONG classIndex) {
  return classIndex >= 0 && classIndex < 19 ? kClassNames[classIndex] : nullptr;
}

HTHEME CXPTheme::GetCachedTheme(sLONG classIndex) {
  return classIndex >= 0 && classIndex < 19 ? ThemeModuleState().cache[classIndex] : nullptr;
}

bool CXPTheme::OpenClass(void* window, sLONG classIndex) {
  HTHEME theme = nullptr;
  if (classIndex >= 0 && classIndex < 19) {
    HTHEME& cached = ThemeModuleState().cache[classIndex];
    if (!cached) {
      std::u16string name;
      for (const char* c = kClassNames[classIndex]; *c; ++c) name += char16_t(*c);
      cached = OpenThemeDataEntry(window, reinterpret_cast<const UniChar*>(name.c_str()));
    }
    theme = cached;
  }
  if (!theme) return false;
  fStack.push_back(fClassIndex);
  fTheme = theme;
  fClassIndex = classIndex;
  return true;
}

void CXPTheme::CloseClass() {
  fClassIndex = 0;
  if (!fStack.empty()) {
    fClassIndex = sLONG(fStack.back());
    fStack.pop_back();
  }
  fTheme = GetCachedTheme(fClassIndex);
}

bool CXPTheme::OpenThemeData(void* window, const UniChar* classList) {
  fStack.push_back(intptr_t(fTheme));
  fTheme = OpenThemeDataEntry(window, classList);
  return fTheme != nullptr;
}

void CXPTheme::Attach(HTHEME theme) {
  CloseClass();
  fTheme = theme;
}

HTHEME CXPTheme::Detach() {
  HTHEME given = fTheme;
  fTheme = nullptr;
  return given;
}

void CXPTheme::CloseThemeData() {
  auto close = ResolveWrapped(ResolvedThemeEntries().close, "CloseThemeData", &FallbackCloseThemeData);
  for (HTHEME& cached : ThemeModuleState().cache)
    if (cached) {
      // No theme object keeps a handle that is gone.
      for (CXPTheme* theme : ThemeModuleState().registry)
        if (theme->fTheme == cached) theme->fTheme = nullptr;
      close(cached);
      cached = nullptr;
    }
}

void CXPTheme::CloseAllThemes() {
  // The first object closes everything; the others find nothing left.
  const std::vector<CXPTheme*> objects = ThemeModuleState().registry;
  for (CXPTheme* theme : objects) theme->CloseThemeData();
}

bool CXPTheme::IsThemeLibraryAvailable() {
  ThemeModule& m = ThemeModuleState();
  if (!m.attempted) {
    m.attempted = true;
    const char* absent = std::getenv("QZ_TEST_NO_UXTHEME");
    m.loaded = !(absent && std::strcmp(absent, "1") == 0);
  }
  return m.loaded;
}

void* CXPTheme::ResolveThemeEntry(const char* name, void* fallback) {
  if (!IsThemeLibraryAvailable()) return fallback;
  for (const ThemeLibraryEntry& e : kLibraryEntries)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

void CXPTheme::UnloadThemeLibrary() {
  ThemeModule& m = ThemeModuleState();
  if (!m.loaded && !m.attempted) return;
  // The library's handles go with it.
  const std::vector<CXPTheme*> objects = m.registry;
  if (!objects.empty()) objects.front()->CloseThemeData();
  else {
    CXPTheme closing;
  }
  m.attempted = m.loaded = false;
  ResolvedThemeEntries() = ResolvedEntries{};
}

bool CXPTheme::HasDrawThemeBackgroundEx() {
  return ResolveThemeEntry("DrawThemeBackgroundEx", reinterpret_cast<void*>(&FallbackDrawThemeBackgroundEx)) !=
         nullptr;
}

HTHEME CXPTheme::OpenThemeDataEntry(void* window, const UniChar* classList) {
  return ResolveWrapped(ResolvedThemeEntries().open, "OpenThemeData", &FallbackOpenThemeData)(window, classList);
}

HRESULT CXPTheme::CloseThemeDataEntry() {
  return ResolveWrapped(ResolvedThemeEntries().close, "CloseThemeData", &FallbackCloseThemeData)(fTheme);
}

HRESULT CXPTheme::GetThemePartSize(win32::HDC dc, sLONG part, sLONG state, const win32::RECT* rect, sLONG sizeKind,
                                   win32::SIZE* out) {
  return ResolveWrapped(ResolvedThemeEntries().partSize, "GetThemePartSize", &FallbackGetThemePartSize)(fTheme, dc, part, state, rect,
                                                                                    sizeKind, out);
}

HRESULT CXPTheme::DrawThemeBackground(win32::HDC dc, sLONG part, sLONG state, const win32::RECT& rect) {
  return ResolveWrapped(ResolvedThemeEntries().background, "DrawThemeBackground", &FallbackDrawThemeBackground)(
      fTheme, dc, part, state, &rect);
}

HRESULT CXPTheme::GetThemeColor(sLONG part, sLONG state, sLONG property, win32::COLORREF* out) {
  return ResolveWrapped(ResolvedThemeEntries().color, "GetThemeColor", &FallbackGetThemeColor)(fTheme, part, state, property, out);
}

HRESULT CXPTheme::GetThemeInt(sLONG part, sLONG state, sLONG property, sLONG* out) {
  return ResolveWrapped(ResolvedThemeEntries().integer, "GetThemeInt", &FallbackGetThemeInt)(fTheme, part, state, property, out);
}

win32::COLORREF CXPTheme::GetThemeSysColor(sLONG index) {
  return ResolveWrapped(ResolvedThemeEntries().sysColor, "GetThemeSysColor", &FallbackGetThemeSysColor)(fTheme, index);
}

win32::BOOL CXPTheme::IsThemeActive() { return ResolveWrapped(ResolvedThemeEntries().active, "IsThemeActive", &FallbackFalse)(); }

win32::BOOL CXPTheme::IsAppThemed() { return ResolveWrapped(ResolvedThemeEntries().themed, "IsAppThemed", &FallbackFalse)(); }

}  // namespace oldbox
