#pragma once
// Styled text as RTF: the characters with their font, size, bold, italic, underline,
// strike-through, colour and background colour, paragraphs, and links (HYPERLINK fields). What
// RTF holds beyond that (pictures, tables, stylesheets, document information) is left out when
// read. Expressions are written as the values they show.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VTextReference.h"
#include "platform/pictor/VTextStyle.h"

namespace nexa {

// The alignment of the paragraphs that start in [begin, end) (\ql \qc \qr \qj).
struct VRTFParagraph {
  sLONG begin = 0, end = 0;
  AlignStyle align = AL_LEFT;
  bool operator==(const VRTFParagraph&) const = default;
};

// Whether a text is RTF: it begins with "{\rtf".
bool IsRTFText(const VString& text);
// False for a text that is not well-formed RTF (unbalanced groups, a control word or number
// longer than RTF allows, a cut escape, groups nested too deep); the outputs are then empty.
bool ReadRTF(const VString& rtf, VString& outPlain, std::vector<VTextStyle>& outStyles,
             std::vector<VTextReference>& outReferences);
void WriteRTF(const VString& plain, const std::vector<VTextStyle>& styles, const std::vector<VTextReference>& references,
              VString& outRTF);
// The same with the paragraphs' alignments: read, the paragraphs that are not left-aligned.
bool ReadRTF(const VString& rtf, VString& outPlain, std::vector<VTextStyle>& outStyles,
             std::vector<VTextReference>& outReferences, std::vector<VRTFParagraph>& outParagraphs);
void WriteRTF(const VString& plain, const std::vector<VTextStyle>& styles, const std::vector<VTextReference>& references,
              const std::vector<VRTFParagraph>& paragraphs, VString& outRTF);
// Between RTF and span text; false when the source does not read.
bool ConvertRTFToSpanText(const VString& rtf, VString& outSpanText);
bool ConvertSpanTextToRTF(const VString& spanText, VString& outRTF);

}  // namespace nexa
