#pragma once
#include "platform/pictor/VFont.h"

namespace nexa {

class VGraphicContext;

// The metrics of a font as a context measures it: in legacy text rendering (TRM_LEGACY_ON)
// glyph advances are whole pixels. Values are in units of 1/72 inch.
class VFontMetrics {
 public:
  explicit VFontMetrics(VFont* font, const VGraphicContext* context = nullptr);
  VFontMetrics(const VFontMetrics&) = delete;
  VFontMetrics& operator=(const VFontMetrics&) = delete;

  VFont* GetFont() const { return fFont.Get(); }
  GReal GetAscent() const { return fAscent; }
  GReal GetDescent() const { return fDescent; }
  GReal GetLeading() const { return fLeading; }  // the gap the font asks between lines
  GReal GetLineHeight() const { return fAscent + fDescent; }
  GReal GetTextHeight() const { return fAscent + fDescent + fLeading; }
  // The line height in whole pixels: ascent and descent rounded up, the gap rounded.
  sLONG GetNormalizedTextHeight() const;

  GReal GetTextWidth(const VString& text) const;
  GReal GetCharWidth(UniChar c) const;
  // The advance of each character of a text, from its start: out[i] is where character i ends.
  void GetCharOffsets(const VString& text, std::vector<GReal>& out) const;

 private:
  VRefPtr<VFont> fFont;
  uLONG fRenderingMode = TRM_NORMAL;
  GReal fAscent = 0, fDescent = 0, fLeading = 0;
};

}  // namespace nexa
