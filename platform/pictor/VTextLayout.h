#pragma once
// Laid-out text: a string with a default font and colour, styled runs over ranges of it, and a
// box that wraps it (maximum width) and aligns it. Measurement and drawing use the same layout,
// so what is measured is what is drawn. Positions are UTF-16 indexes of the text.
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VRect.h"
#include "platform/pictor/VTextStyle.h"

struct _PangoLayout;

namespace nexa {

// How every text box that breaks its lines as GDI does breaks them: between words, and inside a
// word longer than the line only when asked (an edit control's boxes do).
void SetLayoutWrap(_PangoLayout* layout, bool breakLongWords);

class VTextLayout : public VRefCountable {
 public:
  // The flags of the toolbox's constructor (caching, layers) do not change anything here.
  explicit VTextLayout(bool useCache = true, bool keepLayout = true);

  void SetText(const VString& text);
  const VString& GetText() const { return fText; }
  void SetDefaultFont(VFont* font);  // retained; null: the application font
  VFont* GetDefaultFont() const { return fFont.Get(); }
  void SetDefaultTextColor(const VColor& color);
  const VColor& GetDefaultTextColor() const { return fColor; }
  void ApplyStyle(const VTextStyle& style);  // runs apply in the order given
  void ClearStyles();
  const std::vector<VTextStyle>& GetStyles() const { return fStyles; }

  // 0 for no limit. Past the maximum width lines wrap (at words, then anywhere), unless the
  // layout mode says not to.
  void SetMaxWidth(GReal width);
  void SetMaxHeight(GReal height);
  GReal GetMaxWidth() const { return fMaxWidth; }
  GReal GetMaxHeight() const { return fMaxHeight; }
  void SetLayoutMode(uLONG mode);  // TextLayoutMode bits
  uLONG GetLayoutMode() const { return fLayoutMode; }
  void SetTextAlign(AlignStyle align);  // horizontal, within the maximum width
  void SetParaAlign(AlignStyle align);  // vertical, within the maximum height
  AlignStyle GetTextAlign() const { return fTextAlign; }
  AlignStyle GetParaAlign() const { return fParaAlign; }
  // TRM_LEGACY_ON gives whole-pixel advances (the drawing context sets it when it draws).
  void SetRenderingMode(uLONG mode);

  // The size of the laid-out text (width of the widest line, height of all lines), placed as
  // drawn: within the maximum width and height when they are set.
  void GetLayoutBounds(VRect& out) const;
  // The box the layout fills when drawn at the origin: the maximum width and height when set,
  // else the text's own size.
  void GetBoxBounds(VRect& out) const;
  GReal GetFirstBaseline() const;  // from the top of the box
  sLONG GetLineCount() const;
  // Each line's [begin, end) range of the text, the line break excluded.
  void GetLineRanges(std::vector<std::pair<sLONG, sLONG>>& out) const;
  // The text position nearest a point of the box; the bounds of the character at a position.
  sLONG GetCharIndexFromPos(const VPoint& pos) const;
  VRect GetCharBounds(sLONG index) const;

  // Caret positions: between grapheme clusters (never inside a surrogate pair or a combining
  // sequence). The next (previous) one in logical order; the text's end (start) at most.
  sLONG GetNextCursorPosition(sLONG index, bool forward) const;
  // The caret moved one position to the right (left) on screen, through mixed directions: -1 when
  // it leaves the text before its start, the length + 1 when it leaves it after its end.
  sLONG MoveCursorVisually(sLONG index, bool right) const;
  // Whether the paragraph's base direction is right to left (its first strong character).
  bool IsRightToLeft() const;
  // The longest start of the text, at most count units, that ends on a caret position.
  static sLONG FitToCursorPosition(const VString& text, sLONG count);

  // The Pango layout, built on demand; for the drawing contexts of this layer.
  _PangoLayout* GetPangoLayout() const;
  // Where the top-left corner of the Pango layout lies in the box (alignment Pango does not do).
  VPoint GetContentOffset() const;

 protected:
  ~VTextLayout() override;

 private:
  void Invalidate();
  void Build() const;

  VString fText;
  VRefPtr<VFont> fFont;
  VColor fColor;
  std::vector<VTextStyle> fStyles;
  GReal fMaxWidth = 0, fMaxHeight = 0;
  uLONG fLayoutMode = TLM_NORMAL;
  uLONG fRenderingMode = TRM_NORMAL;
  AlignStyle fTextAlign = AL_DEFAULT, fParaAlign = AL_DEFAULT;
  mutable _PangoLayout* fLayout = nullptr;
  mutable std::vector<int> fByteOffsets;  // per UTF-16 index, and one past the end
};

}  // namespace nexa
