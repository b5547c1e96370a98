#pragma once
#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"

namespace nexa {

// One styled run of a text: a range of UTF-16 positions [begin, end) and the attributes it
// sets; an attribute left unset keeps what lies below it (the layout's defaults or an earlier
// run).
class VTextStyle {
 public:
  enum Tristate : sBYTE { kUnset = -1, kOff = 0, kOn = 1 };

  VTextStyle() = default;
  VTextStyle(sLONG begin, sLONG end) : fBegin(begin), fEnd(end) {}

  sLONG GetBegin() const { return fBegin; }
  sLONG GetEnd() const { return fEnd; }
  void SetRange(sLONG begin, sLONG end) { fBegin = begin; fEnd = end; }

  bool HasFontName() const { return fHasFontName; }
  const VString& GetFontName() const { return fFontName; }
  void SetFontName(const VString& name) { fFontName = name; fHasFontName = true; }
  GReal GetFontSize() const { return fFontSize; }  // 0: unset; at 72 dpi
  void SetFontSize(GReal size) { fFontSize = size; }
  Tristate GetBold() const { return fBold; }
  Tristate GetItalic() const { return fItalic; }
  Tristate GetUnderline() const { return fUnderline; }
  Tristate GetStrikeout() const { return fStrikeout; }
  void SetBold(bool on) { fBold = on ? kOn : kOff; }
  void SetItalic(bool on) { fItalic = on ? kOn : kOff; }
  void SetUnderline(bool on) { fUnderline = on ? kOn : kOff; }
  void SetStrikeout(bool on) { fStrikeout = on ? kOn : kOff; }
  bool HasColor() const { return fHasColor; }
  const VColor& GetColor() const { return fColor; }
  void SetColor(const VColor& color) { fColor = color; fHasColor = true; }
  bool HasBackColor() const { return fHasBackColor; }
  const VColor& GetBackColor() const { return fBackColor; }
  void SetBackColor(const VColor& color) { fBackColor = color; fHasBackColor = true; }

 private:
  sLONG fBegin = 0, fEnd = 0;
  VString fFontName;
  bool fHasFontName = false;
  GReal fFontSize = 0;
  Tristate fBold = kUnset, fItalic = kUnset, fUnderline = kUnset, fStrikeout = kUnset;
  bool fHasColor = false, fHasBackColor = false;
  VColor fColor, fBackColor;
};

}  // namespace nexa
