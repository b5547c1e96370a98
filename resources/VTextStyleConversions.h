#pragma once
// Text style helpers of the styled text commands: RTF and span text in place, and the
// field-by-field description of a text style (what a command reads or sets of a selection).
#include <optional>

#include "platform/pictor/VColor.h"
#include "platform/pictor/VTextStyle.h"

// A text beginning with "{\rtf" becomes the span text of the same content; anything else, and
// RTF that does not read, stays as it is.
void ConvertRTFToSpanText(nexa::VString& ioText);
// A text not beginning with "{\rtf" becomes the RTF of its span text.
void ConvertSpanTextToRTF(nexa::VString& ioText);

// Each item is present or not. The four faces read 0 off, 1 on, 2 mixed over the range.
struct VStyleDescription {
  std::optional<nexa::VString> fontName;
  std::optional<nexa::GReal> fontSize;
  std::optional<nexa::sLONG> justification;
  std::optional<nexa::sLONG> bold, italic, underline, strikeout;
  std::optional<nexa::VColor> foreColor, backColor;
};

// Which faces differ over a range (ReadStyleDescription's mixed flags).
enum : nexa::uLONG { kMixedBold = 4, kMixedItalic = 8, kMixedUnderline = 16, kMixedStrikeout = 32 };

bool IsEmptyStyleDescription(const VStyleDescription* description);
// Sets on the style each item present (faces other than 0 set the face on). Justification is a
// paragraph's, not a run's: the style keeps none.
void ApplyStyleDescription(const VStyleDescription& description, nexa::VTextStyle& style);
// Fills each item present from the style; an unset colour reads as opaque black (fore) or
// opaque white (back).
void ReadStyleDescription(VStyleDescription& description, const nexa::VTextStyle& style, nexa::uLONG mixed);
