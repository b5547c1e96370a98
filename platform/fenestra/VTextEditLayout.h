#pragma once
// The laid-out text of a text editor, one Pango layout per paragraph: an edit lays out again only
// the paragraphs it touched, the others move up or down; drawing takes only the paragraphs in
// view. Positions are UTF-16 offsets of the whole text; points are in the layout's own
// coordinates (its top-left corner is 0,0).
#include <utility>
#include <vector>

#include "platform/fenestra/VTextEditModel.h"
#include "platform/pictor/VTextLayout.h"

namespace nexa {

class VGraphicContext;

class VTextEditLayout {
 public:
  struct Settings {
    VRefPtr<VFont> font;
    VColor color;
    GReal maxWidth = 0;  // 0: no wrapping
    AlignStyle align = AL_LEFT;
    bool password = false;  // a bullet for each position
    bool styled = false;    // the runs apply
    GReal alignWidth = 0;   // without wrapping: the width paragraphs are aligned in (0: none)
    bool operator==(const Settings& other) const {
      return font.Get() == other.font.Get() && color == other.color && maxWidth == other.maxWidth &&
             align == other.align && password == other.password && styled == other.styled &&
             alignWidth == other.alignWidth;
    }
  };

  // New settings lay every paragraph out again (when they differ).
  void SetSettings(const Settings& settings);
  // The whole text is new.
  void SetText(const VString& text, const std::vector<VTextStyle>& styles);
  // [start, start + removed) of the old text became inserted characters of the new one; the
  // styles are the new text's.
  void TextReplaced(const VString& text, const std::vector<VTextStyle>& styles, sLONG start, sLONG removed,
                    sLONG inserted);
  // The paragraph formats (alignment and indents over the settings' alignment); every paragraph
  // is laid out again, unless the formats only moved with an edit the layout was told of.
  void SetParagraphStyles(const std::vector<VTextParagraphStyle>& styles, bool movedOnly = false);
  // The styles of [start, end) changed.
  void StylesChanged(const std::vector<VTextStyle>& styles, sLONG start, sLONG end);

  sLONG GetParagraphCount() const { return sLONG(fParagraphs.size()); }
  // The paragraph of a position: a position on a line break belongs to the paragraph it ends.
  sLONG GetParagraphAt(sLONG pos) const;
  // [start, end) of its text, the line break excluded.
  std::pair<sLONG, sLONG> GetParagraphRange(sLONG paragraph) const;
  GReal GetParagraphTop(sLONG paragraph) const;
  // Laid out when needed.
  VTextLayout* GetParagraphLayout(sLONG paragraph) const;

  GReal GetWidth() const;
  GReal GetHeight() const;
  sLONG GetCharIndexFromPos(const VPoint& pos) const;
  VRect GetCharBounds(sLONG pos) const;
  // The laid-out line [begin, end) that holds a position (the line break excluded).
  std::pair<sLONG, sLONG> GetLineRangeAt(sLONG pos) const;
  // The line ranges of the paragraphs that cross [top, bottom) of the layout.
  void GetVisibleLines(GReal top, GReal bottom, std::vector<std::pair<sLONG, sLONG>>& outLines) const;
  // Caret moves by grapheme: logically, or on screen through mixed directions.
  sLONG GetNextCursorPosition(sLONG pos, bool forward) const;
  sLONG MoveCursorVisually(sLONG pos, bool right) const;

  // Draws the paragraphs that cross [top, bottom) of the layout with its corner at origin.
  void Draw(VGraphicContext* gc, const VPoint& origin, GReal top, GReal bottom) const;

  // How many lines were laid out so far: what an edit cost.
  sLONG8 GetLaidOutLineCount() const { return fLaidOutLines; }

 private:
  struct Paragraph {
    sLONG start = 0;   // of its text in the whole text
    sLONG length = 0;  // of its text, the break excluded
    mutable VRefPtr<VTextLayout> layout;
    mutable GReal height = 0, width = 0;
    mutable GReal x = 0;  // where its lines start: indent and alignment without wrapping
  };
  // The paragraphs of text[from, to), to one past a line break or the end.
  void Split(sLONG from, sLONG to, std::vector<Paragraph>& out) const;
  void Build(const Paragraph& paragraph) const;
  void Measure() const;

  Settings fSettings;
  VString fText;
  std::vector<VTextStyle> fStyles;
  std::vector<VTextParagraphStyle> fParaStyles;
  std::vector<Paragraph> fParagraphs;
  mutable std::vector<GReal> fTops;  // each paragraph's top; one more: the whole height
  mutable bool fTopsValid = false;
  mutable GReal fWidth = 0;
  mutable sLONG8 fLaidOutLines = 0;
};

}  // namespace nexa
