#pragma once
#include "platform/pictor/PictorTypes.h"

namespace nexa {

class VString;
class VValueBag;

// A colour: 8-bit red, green, blue and alpha (255 is opaque).
//
// Packed forms:
// - RGBA value (GetRGBAColor, FromRGBAColor): 0xAARRGGBB, alpha in the high byte, so a colour
//   without its alpha is a non-negative 32-bit number;
// - RGB value (GetRGBColor, FromRGBColor): 0x00RRGGBB, alpha 255;
// - Windows COLORREF (WIN_ToCOLORREF, WIN_FromCOLORREF): 0x00BBGGRR, red in the low byte.
class VColor {
 public:
  // The toolbox's standard colours, by number.
  enum StdColor : sLONG {
    COLOR_WHITE = 0,
    COLOR_BLACK = 1,
    COLOR_RED = 2,
    COLOR_GREY = 3,
    COLOR_GREEN = 4,
    COLOR_BLUE = 5,
    COLOR_LIGHT_GREY = 6,
    COLOR_YELLOW = 7,
    COLOR_ORANGE = 8,
    COLOR_PURPLE = 9,
    COLOR_BROWN = 10,
    COLOR_DARK_GREY = 11,
    COLOR_CYAN = 12,
    COLOR_MAGENTA = 13,
    COLOR_HIGHLIGHT = 14,  // a pale blue behind matched or selected items
    COLOR_DARK_BLUE = 15,
    COLOR_STD_COUNT = 16,
  };

  VColor() = default;  // opaque black
  VColor(uBYTE red, uBYTE green, uBYTE blue, uBYTE alpha = 255) : fRed(red), fGreen(green), fBlue(blue), fAlpha(alpha) {}
  explicit VColor(StdColor color) { FromStdColor(color); }

  uBYTE GetRed() const { return fRed; }
  uBYTE GetGreen() const { return fGreen; }
  uBYTE GetBlue() const { return fBlue; }
  uBYTE GetAlpha() const { return fAlpha; }
  void SetRed(uBYTE v) { fRed = v; }
  void SetGreen(uBYTE v) { fGreen = v; }
  void SetBlue(uBYTE v) { fBlue = v; }
  void SetAlpha(uBYTE v) { fAlpha = v; }
  void SetColor(uBYTE red, uBYTE green, uBYTE blue, uBYTE alpha = 255) { *this = VColor(red, green, blue, alpha); }
  // 16-bit components (each 8-bit value times 257), as the legacy colour records hold them.
  void GetColor(uWORD& red, uWORD& green, uWORD& blue) const;
  void SetColor16(uWORD red, uWORD green, uWORD blue);  // the high byte of each

  uLONG GetRGBAColor() const;
  void FromRGBAColor(uLONG rgba);
  uLONG GetRGBColor() const;
  void FromRGBColor(uLONG rgb);
  uLONG WIN_ToCOLORREF() const;
  void WIN_FromCOLORREF(uLONG colorRef);
  void FromStdColor(StdColor color);  // an unknown number gives black

  bool IsOpaque() const { return fAlpha == 255; }
  bool IsFullyTransparent() const { return fAlpha == 0; }

  // CSS forms: "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)", "rgba(r, g, b, a)" (a from 0
  // to 1) and the basic colour names. False, and the colour unchanged, for anything else.
  bool FromCSSColor(const VString& text);
  // "#RRGGBB", or "#RRGGBBAA" when not opaque.
  void ToCSSColor(VString& out) const;

  // Attributes "red", "green", "blue", "alpha" (0..255).
  void SaveToBag(VValueBag& bag) const;
  bool LoadFromBag(const VValueBag& bag);

  bool operator==(const VColor& o) const {
    return fRed == o.fRed && fGreen == o.fGreen && fBlue == o.fBlue && fAlpha == o.fAlpha;
  }
  bool operator!=(const VColor& o) const { return !(*this == o); }

 private:
  uBYTE fRed = 0, fGreen = 0, fBlue = 0, fAlpha = 255;
};

}  // namespace nexa
