#pragma once
// The visual styles for the legacy looks, reached through the theme library when it is there:
// each entry is looked up once, and without the library every entry answers "not available".
// One theme handle per theme class is kept for the process; a theme object opens a class, draws
// or measures with it and closes it again, the opens nesting on a stack.
// QZ_TEST_NO_UXTHEME=1 stands for a system without the library.
#include <cstdint>
#include <vector>

#include "legacy/toolbox/core/VObject.h"
#include "platform/win32/gdi/Gdi.h"

namespace nexa {
class XWinUxTheme;
}

namespace oldbox {

using HTHEME = nexa::XWinUxTheme*;
using HRESULT = sLONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = sLONG(0x80004005);

class CXPTheme : public VObject {
 public:
  CXPTheme();
  explicit CXPTheme(HTHEME theme);
  CXPTheme(void* window, const UniChar* classList);
  ~CXPTheme() override;
  CXPTheme(const CXPTheme&) = delete;
  CXPTheme& operator=(const CXPTheme&) = delete;

  // Classes 0 to 18 of the table; false (nothing changed) when the class does not open.
  bool OpenClass(void* window, sLONG classIndex);
  void CloseClass();
  bool OpenThemeData(void* window, const UniChar* classList);
  void Attach(HTHEME theme);
  HTHEME Detach();
  HTHEME GetHandle() const { return fTheme; }
  bool IsNull() const { return fTheme == nullptr; }
  sLONG GetClassIndex() const { return fClassIndex; }
  // Closes every cached class handle of the process; the objects' current handles stay.
  void CloseThemeData();
  // On a theme change.
  static void CloseAllThemes();
  static sLONG CountThemeObjects();
  static const char* GetClassName(sLONG classIndex);
  // The cached handle of the class (null when not open).
  static HTHEME GetCachedTheme(sLONG classIndex);

  static bool IsThemeLibraryAvailable();
  // The library's entry of the name, or the fallback without the library.
  static void* ResolveThemeEntry(const char* name, void* fallback);
  static void UnloadThemeLibrary();
  static bool HasDrawThemeBackgroundEx();

  // Wrapped entries, with the current theme handle first where the library's take one.
  static HTHEME OpenThemeDataEntry(void* window, const UniChar* classList);
  HRESULT CloseThemeDataEntry();
  HRESULT GetThemePartSize(win32::HDC dc, sLONG part, sLONG state, const win32::RECT* rect, sLONG sizeKind,
                           win32::SIZE* out);
  HRESULT GetThemeColor(sLONG part, sLONG state, sLONG property, win32::COLORREF* out);
  // Into the device context's pixels (a context that draws on a surface; E_FAIL for others).
  HRESULT DrawThemeBackground(win32::HDC dc, sLONG part, sLONG state, const win32::RECT& rect);
  HRESULT GetThemeInt(sLONG part, sLONG state, sLONG property, sLONG* out);
  win32::COLORREF GetThemeSysColor(sLONG index);
  static win32::BOOL IsThemeActive();
  static win32::BOOL IsAppThemed();

 private:
  HTHEME fTheme = nullptr;
  sLONG fClassIndex = 0;
  // What each open pushed: a class index, or the handle before an OpenThemeData.
  std::vector<intptr_t> fStack;
};

}  // namespace oldbox
