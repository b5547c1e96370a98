#pragma once
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorTypes.h"

struct _PangoFontDescription;

namespace nexa {

// A font: a family name, face bits and a size in units of 1/72 inch. Fonts are shared: the
// same request answers the same object, retained. Families are resolved by fontconfig when the
// font is used, so a name the machine lacks falls back to another family.
class VFont : public VRefCountable {
 public:
  // The toolbox's standard fonts, by number.
  enum StdFont : sLONG {
    STDF_SYSTEM = 1,
    STDF_APPLICATION = 2,  // form objects
    STDF_MENU = 3,
    STDF_ICON = 4,
    STDF_SMALL = 5,
    STDF_CAPTION = 6,
    STDF_LIST = 7,         // lists and trees
    STDF_TIP = 8,
    STDF_WINDOW_CAPTION = 9,
    STDF_WINDOW_SMALL_CAPTION = 10,
    STDF_MONOSPACE = 11,
    STDF_TEXT = 12,        // text broken into lines
  };

  // size is given at dpi dots per inch (callers ask at 72); the font keeps it at 72.
  // isLocalizedName: the name is a display name (see LocalizeFontName).
  static VFont* RetainFont(const VString& name, uLONG face, GReal size, sWORD dpi = 72, bool isLocalizedName = false);
  // An unknown number gives the application font.
  static VFont* RetainStdFont(sLONG stdFont);
  VFont* DeriveFontSize(GReal size, sWORD dpi = 72) const;
  VFont* DeriveFontFace(uLONG face) const;

  const VString& GetName() const { return fName; }
  uLONG GetFace() const { return fFace; }
  GReal GetSize() const { return fSize; }          // at 72 dpi
  GReal GetPixelSize() const { return fSize; }     // 72 dpi: one unit a pixel
  bool IsBold() const { return (fFace & KFS_BOLD) != 0; }
  bool IsItalic() const { return (fFace & KFS_ITALIC) != 0; }
  bool IsUnderline() const { return (fFace & KFS_UNDERLINE) != 0; }
  bool IsStrikeOut() const { return (fFace & KFS_STRIKEOUT) != 0; }
  // The family fontconfig actually uses for this font.
  VString GetResolvedFamilyName() const;

  // The installed families, sorted, each once.
  static void GetFontNameList(std::vector<VString>& out, bool withVerticalFonts = false);
  static void GetUserActiveFontNameList(std::vector<VString>& out) { GetFontNameList(out); }
  static void GetFontNameListForContextualMenu(std::vector<VString>& out) { GetFontNameList(out); }
  // The recently used names, newest first, at most 10, process-wide.
  static void GetLastUsedFontNameList(std::vector<VString>& out);
  static void AddLastUsedFontName(const VString& name);
  static void ClearLastUsedFontNameList();
  // Display names are the family names here.
  static void LocalizeFontName(VString& ioName) { (void)ioName; }
  static void UnLocalizeFontName(VString& ioName) { (void)ioName; }

  // Releases the shared fonts (PictorShutdown).
  static void ClearFontCache();

  const _PangoFontDescription* GetPangoDescription() const { return fDescription; }

 protected:
  ~VFont() override;

 private:
  VFont(const VString& name, uLONG face, GReal size);

  VString fName;
  uLONG fFace;
  GReal fSize;
  _PangoFontDescription* fDescription;
};

}  // namespace nexa
