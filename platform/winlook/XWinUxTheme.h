#pragma once
// The visual-style theme of the themed Windows look: theme classes opened by number, their parts
// drawn in a state as vector shapes (fills, frames, marks and arrows) from our own tables of part
// sizes, content margins, colours and integers, in the flat look of current Windows.
// Every Open is paired with a Close; an operation may open a second class inside the first.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/pictor/VColor.h"
#include "platform/winlook/XWinNativeDC.h"

namespace nexa {

// Theme property numbers.
enum : sLONG {
  TMT_CONTENTMARGINS = 3602,
  TMT_BORDERCOLOR = 3801,
  TMT_FILLCOLOR = 3802,
  TMT_TEXTCOLOR = 3803,
  TMT_PROGRESSCHUNKSIZE = 2411,
  TMT_PROGRESSSPACESIZE = 2412,
};

// Part size kinds.
enum : sLONG { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// Theme class numbers.
enum : sLONG {
  kThemeButton = 1,
  kThemeToolbar = 2,
  kThemeHeader = 3,
  kThemeTab = 4,
  kThemeScrollBar = 5,
  kThemeTrackBar = 6,
  kThemeProgress = 7,
  kThemeEdit = 8,
  kThemeComboBox = 9,
  kThemeGlobals = 10,
  kThemeTreeView = 12,
  kThemeExplorerBar = 13,
  kThemeSpin = 15,
  kThemeProgressOverlay = 20,
};

struct XWinMargins {
  sLONG left = 0, right = 0, top = 0, bottom = 0;
};

class XWinUxTheme {
 public:
  XWinUxTheme() = default;
  ~XWinUxTheme();
  XWinUxTheme(const XWinUxTheme&) = delete;
  XWinUxTheme& operator=(const XWinUxTheme&) = delete;

  static bool IsAppThemed();
  // The Windows class name of a theme number ("BUTTON"...), empty for an unknown number.
  static const char* GetClassName(sLONG nameID);
  // The theme data of every wrapper that is open now (0 when all were closed).
  static sLONG GetOpenCount();

  // False for an unknown class; a failed Open needs no Close.
  bool Open(sLONG nameID);
  void Close();
  bool IsOpen() const { return !fOpen.empty(); }
  sLONG GetThemeNameID() const { return fOpen.empty() ? 0 : fOpen.back(); }
  bool CanUseBackgroundEx() const { return true; }

  // omitContent draws the border alone (the extended form's DTBG_OMITCONTENT).
  bool DrawBackground(XWinNativeDC& dc, sLONG part, sLONG state, const XWinRect& rect, const XWinRect* clip = nullptr,
                      bool omitContent = false);
  bool DrawEdge(XWinNativeDC& dc, sLONG part, sLONG state, const XWinRect& rect, uLONG edge, uLONG flags);
  bool GetPartSize(sLONG part, sLONG state, const XWinRect* rect, sLONG sizeKind, sLONG& outWidth,
                   sLONG& outHeight) const;
  bool GetBackgroundContentRect(sLONG part, sLONG state, const XWinRect& bounds, XWinRect& out) const;
  bool GetBackgroundExtent(sLONG part, sLONG state, const XWinRect& content, XWinRect& out) const;
  bool GetColor(sLONG part, sLONG state, sLONG property, VColor& out) const;
  bool GetInt(sLONG part, sLONG state, sLONG property, sLONG& out) const;
  bool GetMargins(sLONG part, sLONG state, sLONG property, XWinMargins& out) const;

 private:
  std::string Name() const;
  std::vector<sLONG> fOpen;
};

}  // namespace nexa
