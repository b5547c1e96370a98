#pragma once
// Styled text in its span markup: the characters of a plain text inside nested
// <span style="...">...</span> elements, whose style attributes (font-family, font-size in
// points, font-weight, font-style, text-decoration, color, background-color) give the
// characters' styles; <br/> is a line end (a carriage return) and &lt; &gt; &amp; &quot; &apos;
// &nbsp; stand for their characters. Positions are 0-based in the plain text; an end of -1 is the
// end of the text.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VTextReference.h"
#include "platform/pictor/VTextStyle.h"

namespace nexa {

// The attributes a style names, as masks.
enum : uLONG {
  kSpanFontName = 1,
  kSpanFontSize = 2,
  kSpanBold = 4,
  kSpanItalic = 8,
  kSpanUnderline = 0x10,
  kSpanStrikeout = 0x20,
  kSpanColor = 0x40,
  kSpanBackColor = 0x100,
};

class VSpanTextParser {
 public:
  static VSpanTextParser* Get();

  // The same with the references of the text.
  bool Parse(const VString& spanText, VString& outPlain, std::vector<VTextStyle>& outStyles,
             std::vector<VTextReference>& outReferences) const;
  void Generate(const VString& plain, const std::vector<VTextStyle>& styles, const std::vector<VTextReference>& references,
                VString& outSpanText) const;
  // [start, end) becomes one reference showing the value (one no-break space when empty), in the
  // style of the character before it.
  bool InsertReference(VString& ioSpanText, sLONG start, sLONG end, const VTextReference& reference,
                       const VString& value) const;
  // The first reference of the kind (-1: any) that begins or lies in [start, end), or that holds
  // an empty range; false when none.
  bool FindReference(const VString& spanText, sLONG start, sLONG end, sLONG kind, VTextReference& outReference) const;
  // The expressions of [start, end) show what the delegate computes now (in context); with
  // freeze they become plain text.
  bool ComputeExpressions(VString& ioSpanText, sLONG start, sLONG end, bool compute, bool freeze, void* context) const;
  // The plain text with the references shown as the mask asks (sources or values, the values
  // computed in context when one is given).
  bool GetPlainText(const VString& spanText, VString& outPlain, uLONG displayMask, void* context) const;
  // Where the run of one style that starts at start ends.
  sLONG GetStyleRunEnd(const VString& spanText, sLONG start) const;

  // The plain text and, for each run of characters of one style, that style with its range.
  // False for a markup that does not read (an unclosed tag or span, an unknown entity); the
  // outputs are then empty.
  bool Parse(const VString& spanText, VString& outPlain, std::vector<VTextStyle>& outStyles) const;
  // The markup of a plain text with styles (ranges of the plain text; later ones win).
  void Generate(const VString& plain, const std::vector<VTextStyle>& styles, VString& outSpanText) const;
  bool GetPlainText(const VString& spanText, VString& outPlain) const;

  // The range [start, end) becomes the new text: span text keeps its own styles, plain text takes
  // the style of the character before the range (the first character's at the start).
  bool ReplaceRange(VString& ioSpanText, sLONG start, sLONG end, const VString& newText, bool newIsSpanText) const;
  // The span text of the range.
  bool GetRange(const VString& spanText, sLONG start, sLONG end, VString& outSpanText) const;
  // The attributes that the style sets (not kUnset, or flagged Has...) apply to the range.
  bool ApplyStyle(VString& ioSpanText, sLONG start, sLONG end, const VTextStyle& style) const;
  // The attributes the range shares go into outStyle; those that differ over it set their bit in
  // outMixed. An attribute no character sets counts as its default (not bold, black...).
  bool GetRangeStyle(const VString& spanText, sLONG start, sLONG end, VTextStyle& outStyle, uLONG& outMixed) const;
  // The length of the plain text of the markup; -1 when it does not read.
  sLONG GetPlainLength(const VString& spanText) const;
};

// A CSS colour: #RGB, #RRGGBB, rgb(r,g,b) or one of the basic colour names; false otherwise.
bool ParseCSSColor(const VString& text, VColor& outColor);

}  // namespace nexa
