// Styled text commands: the span text of a variable or field (or of the form objects named, kept
// in their variables) read and changed by ranges: its plain text, a range's span text, a range
// replaced by span or plain text, and the character attributes of a range.
#include <algorithm>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/controls/VQzDocSpanTextRefDelegate.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "resources/VStyleSheetManager_resource.h"
#include "database/VQzDatabase.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;
using nexa::VTextStyle;

namespace {

constexpr nexa::sWORD kErrBadPosition = 59;
constexpr sLONG kEndOfText = -1, kSelectionStart = -1001, kSelectionEnd = -1002;

// Where the styled text of a command lives: the variable of the first object named (the others
// only redraw), or the variable or field of parameter 1.
class StyledTextTarget {
 public:
  StyledTextTarget(const CommandCall& call, bool forWrite) : fDesignation(call) {
    if (fDesignation.IsByName() && fDesignation.GetReference()) {
      fObjects = FindMatchingFormObjects(GetCommandFormContext(call), *fDesignation.GetReference());
      fObjects.erase(std::remove_if(fObjects.begin(), fObjects.end(),
                                    [](VFormObject* o) { return !dynamic_cast<VFormObject_TextEdit*>(o); }),
                     fObjects.end());
      if (!fObjects.empty() && fObjects.front()->GetDataSource()) {
        fSource = fObjects.front()->GetDataSource()->Clone();
      }
    } else {
      fSource = GetParameterDataSource(call, 1, !forWrite);
    }
  }
  ~StyledTextTarget() {
    if (fSource) fSource->Release();
  }
  StyledTextTarget(const StyledTextTarget&) = delete;
  StyledTextTarget& operator=(const StyledTextTarget&) = delete;

  bool IsReached() const { return fSource != nullptr; }
  const std::vector<VFormObject*>& Objects() const { return fObjects; }
  sLONG Next() const { return fDesignation.Next(); }
  bool IsByName() const { return fDesignation.IsByName(); }

  bool Read(VString& out) const {
    out.Clear();
    // The object being edited holds the text the user has now.
    if (auto* edited = Edited()) return edited->GetStyledText(out, false);
    if (!fSource || fSource->GetString(out) != 0) return false;
    // RTF is worked on as span text.
    VString span;
    if (nexa::IsRTFText(out) && nexa::ConvertRTFToSpanText(out, span)) out = span;
    return true;
  }
  bool Write(const VString& text) {
    if (auto* edited = Edited()) {
      // The text changes under the user's selection, which stays where it was; the object now
      // holds a change of its own, stored when it is left.
      sLONG start = 0, end = 0;
      edited->GetSelection(&start, &end);
      edited->SetText(text, true, false);
      edited->SetSelection(start, end);
      edited->TextChangedByCommand();
      return true;
    }
    // An object that keeps RTF gets RTF; a variable named directly keeps span text.
    VString stored = text;
    if (auto* styled = fObjects.empty() ? nullptr : dynamic_cast<VFormObject_TextEdit_MultiStyle*>(fObjects.front()))
      styled->ToStorageForm(text, stored);
    if (!fSource || fSource->SetString(stored) != 0) return false;
    for (VFormObject* object : fObjects) {
      object->ReloadBoundToken(true);
      object->MarkForRedraw(true);
    }
    return true;
  }
  // The first object named when it is a styled text being edited.
  VFormObject_TextEdit_MultiStyle* Edited() const {
    auto* edit = fObjects.empty() ? nullptr : dynamic_cast<VFormObject_TextEdit_MultiStyle*>(fObjects.front());
    return edit && edit->IsEditing() ? edit : nullptr;
  }
  // The selection of the first object named while it is edited; false without one.
  bool GetSelection(sLONG* outStart, sLONG* outEnd) const {
    auto* edit = fObjects.empty() ? nullptr : dynamic_cast<VFormObject_TextEdit*>(fObjects.front());
    if (!edit || !edit->IsEditing()) return false;
    edit->GetSelection(outStart, outEnd);
    // The commands work on the text as stored, its references showing their values.
    if (nexa::VStyledTextEditView* view = edit->GetTextView()) {
      *outStart = view->GetStoredPosition(*outStart);
      *outEnd = view->GetStoredPosition(*outEnd);
    }
    return true;
  }

 private:
  FormObjectDesignation fDesignation;
  std::vector<VFormObject*> fObjects;
  VDataSource* fSource = nullptr;  // owned
};

// A language position (1-based; 0 the end of the text; -1000 and -1001 the start and end of the
// object's selection) made 0-based, the special ones resolved. False with the error raised for a
// selection without an object being edited, false quietly for another negative position.
bool ResolvePosition(const CommandCall& call, const StyledTextTarget& target, sLONG language, sLONG* out) {
  const sLONG p = language - 1;
  if (p >= 0 || p == kEndOfText) {
    *out = p;
    return true;
  }
  if (p == kSelectionStart || p == kSelectionEnd) {
    sLONG start = 0, end = 0;
    if (!target.IsByName() || !target.GetSelection(&start, &end)) {
      RaiseCallError(kErrBadPosition, call);
      return false;
    }
    *out = p == kSelectionStart ? std::min(start, end) : std::max(start, end);
    return true;
  }
  return false;
}

// The range of parameters n and n + 1, with the command's defaults for those left out.
enum class RangeDefault { kWholeOrInsert, kWholeOrToEnd, kRequired };
bool ReadRange(const CommandCall& call, const StyledTextTarget& target, sLONG n, RangeDefault defaults, sLONG* outStart,
               sLONG* outEnd) {
  const bool hasStart = n <= call.parameterCount, hasEnd = n + 1 <= call.parameterCount;
  if (!hasStart && defaults != RangeDefault::kRequired) {
    *outStart = 0;
    *outEnd = kEndOfText;
    return true;
  }
  const sLONG start = GetLongParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0 || !ResolvePosition(call, target, start, outStart)) return false;
  if (!hasEnd) {
    *outEnd = defaults == RangeDefault::kWholeOrInsert ? *outStart : kEndOfText;
    return true;
  }
  const sLONG end = GetLongParameter(call, n + 1);
  if (GetPendingLanguageErrorCode() != 0 || !ResolvePosition(call, target, end, outEnd)) return false;
  // An end before the start is refused unless it stands for the end of the text.
  return *outEnd == kEndOfText || *outEnd >= *outStart;
}

// The display mask of references: four groups of two bits, none of them 3.
bool IsValidDisplayMask(sLONG mask) {
  if (mask == 0) return true;
  if (mask < 0 || mask > 0xFF) return false;
  for (int group = 0; group < 4; ++group)
    if (((mask >> (group * 2)) & 3) == 3) return false;
  return true;
}

}  // namespace

namespace {
void* LanguageContextOf(const CommandCall& call);
}  // namespace

// 1092: the plain text of the styled text, its expressions computed (or shown as their sources
// as the mask asks).
void Command_1092(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  sLONG mask = 0;
  if (target.Next() <= call.parameterCount) {
    mask = GetLongParameter(call, target.Next());
    if (GetPendingLanguageErrorCode() != 0) return;
    if (!IsValidDisplayMask(mask)) {
      RaiseCallError(kErrBadPosition, call);
      SetTextResult(call, VString());
      SetOKVariable(call, false);
      return;
    }
  }
  VString span, plain;
  if (!target.Read(span) && !target.IsByName()) GetTextParameter(call, 1, span);
  GetDocSpanTextRefDelegate();
  const bool ok = nexa::VSpanTextParser::Get()->GetPlainText(span, plain, nexa::uLONG(mask), LanguageContextOf(call));
  SetTextResult(call, ok ? plain : VString());
  SetOKVariable(call, ok);
}

// 1116: the span text of a range.
void Command_1116(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  sLONG start = 0, end = 0;
  VString span, part;
  bool ok = ReadRange(call, target, target.Next(), RangeDefault::kWholeOrToEnd, &start, &end);
  if (ok && !target.Read(span) && !target.IsByName()) GetTextParameter(call, 1, span);
  ok = ok && nexa::VSpanTextParser::Get()->GetRange(span, start, end, part);
  SetTextResult(call, ok ? part : VString());
  SetOKVariable(call, ok);
}

namespace {

// 1115, 1136: the range becomes the new text, styled or plain.
void ReplaceStyledText(CommandCall& call, bool newIsSpanText) {
  StyledTextTarget target(call, true);
  VString text;
  GetTextParameter(call, target.Next(), text);
  sLONG start = 0, end = 0;
  bool ok = GetPendingLanguageErrorCode() == 0 &&
            ReadRange(call, target, target.Next() + 1, RangeDefault::kWholeOrInsert, &start, &end);
  VString span;
  ok = ok && target.Read(span) && nexa::VSpanTextParser::Get()->ReplaceRange(span, start, end, text, newIsSpanText) &&
       target.Write(span);
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}

}  // namespace

void Command_1115(CommandCall& call, sLONG) { ReplaceStyledText(call, true); }
void Command_1136(CommandCall& call, sLONG) { ReplaceStyledText(call, false); }

namespace {

enum : sLONG {
  kAttributeBold = 1,
  kAttributeItalic,
  kAttributeStrikethrough,
  kAttributeUnderline,
  kAttributeFontName,
  kAttributeFontSize,
  kAttributeColor,
  kAttributeBackColor,
};

// A colour given as 0x00RRGGBB or as a CSS colour text.
bool ReadColorParameter(const CommandCall& call, sLONG n, nexa::VColor* out) {
  if (IsTextValueType(GetParameterType(call, n))) {
    VString text;
    GetTextParameter(call, n, text);
    return nexa::ParseCSSColor(text, *out);
  }
  const sLONG rgb = GetLongParameter(call, n);
  *out = nexa::VColor(nexa::uBYTE(rgb >> 16), nexa::uBYTE(rgb >> 8), nexa::uBYTE(rgb));
  return true;
}

sLONG RGBOf(const nexa::VColor& color) {
  return sLONG(color.GetRed()) << 16 | sLONG(color.GetGreen()) << 8 | color.GetBlue();
}

}  // namespace

// 1093: the attributes of the pairs (code; value) apply to the range.
void Command_1093(CommandCall& call, sLONG) {
  StyledTextTarget target(call, true);
  sLONG start = 0, end = 0;
  bool ok = ReadRange(call, target, target.Next(), RangeDefault::kRequired, &start, &end);
  VTextStyle style;
  sLONG pairs = 0;
  for (sLONG n = target.Next() + 2; ok && n + 1 <= call.parameterCount; n += 2, ++pairs) {
    const sLONG code = GetLongParameter(call, n);
    switch (code) {
      case kAttributeBold: style.SetBold(GetLongParameter(call, n + 1) != 0); break;
      case kAttributeItalic: style.SetItalic(GetLongParameter(call, n + 1) != 0); break;
      case kAttributeStrikethrough: style.SetStrikeout(GetLongParameter(call, n + 1) != 0); break;
      case kAttributeUnderline: style.SetUnderline(GetLongParameter(call, n + 1) != 0); break;
      case kAttributeFontName: {
        VString name;
        GetTextParameter(call, n + 1, name);
        style.SetFontName(name);
        break;
      }
      case kAttributeFontSize: style.SetFontSize(GetLongParameter(call, n + 1)); break;
      case kAttributeColor:
      case kAttributeBackColor: {
        nexa::VColor color;
        if (!ReadColorParameter(call, n + 1, &color)) {
          ok = false;
          break;
        }
        code == kAttributeColor ? style.SetColor(color) : style.SetBackColor(color);
        break;
      }
      default: break;  // an unknown attribute skips its value
    }
    ok = ok && GetPendingLanguageErrorCode() == 0;
  }
  if (ok && pairs > 0) {
    VString span;
    ok = target.Read(span) && nexa::VSpanTextParser::Get()->ApplyStyle(span, start, end, style) && target.Write(span);
  }
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}

// 1094: the attributes of the range go into the variables of the pairs (code; variable); an
// attribute that differs over the range reads 2 (styles), "" (font), -1 (size), black or white.
void Command_1094(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  sLONG start = 0, end = 0;
  bool ok = ReadRange(call, target, target.Next(), RangeDefault::kRequired, &start, &end);
  VString span;
  VTextStyle style;
  uLONG mixed = 0;
  ok = ok && target.Read(span) && nexa::VSpanTextParser::Get()->GetRangeStyle(span, start, end, style, mixed);
  for (sLONG n = target.Next() + 2; ok && n + 1 <= call.parameterCount; n += 2) {
    auto flag = [&](VTextStyle::Tristate value, uLONG bit) {
      return (mixed & bit) ? 2 : value == VTextStyle::kOn ? 1 : 0;
    };
    switch (GetLongParameter(call, n)) {
      case kAttributeBold: SetLongParameter(call, n + 1, flag(style.GetBold(), nexa::kSpanBold)); break;
      case kAttributeItalic: SetLongParameter(call, n + 1, flag(style.GetItalic(), nexa::kSpanItalic)); break;
      case kAttributeStrikethrough:
        SetLongParameter(call, n + 1, flag(style.GetStrikeout(), nexa::kSpanStrikeout));
        break;
      case kAttributeUnderline: SetLongParameter(call, n + 1, flag(style.GetUnderline(), nexa::kSpanUnderline)); break;
      case kAttributeFontName:
        SetTextParameter(call, n + 1, (mixed & nexa::kSpanFontName) ? VString() : style.GetFontName());
        break;
      case kAttributeFontSize:
        SetLongParameter(call, n + 1, (mixed & nexa::kSpanFontSize) ? -1 : sLONG(style.GetFontSize()));
        break;
      case kAttributeColor:
        SetLongParameter(call, n + 1, (mixed & nexa::kSpanColor) ? 0 : RGBOf(style.GetColor()));
        break;
      case kAttributeBackColor:
        SetLongParameter(call, n + 1, (mixed & nexa::kSpanBackColor) ? 0xFFFFFF : RGBOf(style.GetBackColor()));
        break;
      default: break;
    }
    ok = GetPendingLanguageErrorCode() == 0;
  }
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}

// 1149: the text broken into the lines that fit the width, as an entry area of that font would
// wrap it; with * the text is span text and each line keeps its styles.
void TextToLinesCommand(CommandCall& call, sLONG) {
  constexpr nexa::sWORD kErrNotAnArray = 54;
  VString text;
  GetTextParameter(call, 1, text);
  if (!IsArrayValueType(GetParameterType(call, 2))) {
    RaiseCallError(kErrNotAnArray, call);
    SetOKVariable(call, false);
    return;
  }
  const double width = std::max(0.0, GetRealParameter(call, 3));
  nexa::VRefPtr<nexa::VFont> standard = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainStdFont(12));
  VString fontName = standard ? standard->GetName() : VString("Arial");
  nexa::GReal size = standard ? standard->GetSize() : 12;
  sLONG style = 0;
  bool styled = false;
  for (sLONG n = 4; n <= call.parameterCount && !styled; ++n) {
    if (IsStarParameter(call, n)) {
      styled = true;
    } else if (n == 4) {
      GetTextParameter(call, n, fontName);
    } else if (n == 5) {
      size = GetLongParameter(call, n);
    } else if (n == 6) {
      style = GetLongParameter(call, n);
    }
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  VString plain = text;
  std::vector<VTextStyle> runs;
  if (styled && nexa::IsRTFText(text) && !nexa::ConvertRTFToSpanText(VString(text), text)) {
    SetOKVariable(call, false);
    return;
  }
  if (styled && !nexa::VSpanTextParser::Get()->Parse(text, plain, runs)) {
    SetOKVariable(call, false);
    return;
  }
  // The legacy style bits as the font's face.
  const uLONG face = (style & 1 ? uLONG(nexa::KFS_BOLD) : 0u) | (style & 2 ? uLONG(nexa::KFS_ITALIC) : 0u) |
                     (style & 4 ? uLONG(nexa::KFS_UNDERLINE) : 0u);
  nexa::VRefPtr<nexa::VFont> font = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(fontName, face, size));
  nexa::VRefPtr<nexa::VTextLayout> layout = nexa::VRefPtr<nexa::VTextLayout>::Adopt(new nexa::VTextLayout());
  layout->SetText(plain);
  layout->SetDefaultFont(font.Get());
  for (const VTextStyle& run : runs) layout->ApplyStyle(run);
  // No width at all still wraps: at every break it can.
  layout->SetMaxWidth(std::max(width, 1.0));
  std::vector<std::pair<sLONG, sLONG>> ranges;
  layout->GetLineRanges(ranges);
  std::vector<VString> lines;
  for (const auto& [begin, end] : ranges) {
    VString line;
    if (styled)
      nexa::VSpanTextParser::Get()->GetRange(text, begin, end, line);
    else
      plain.GetSubString(begin + 1, end - begin, line);
    lines.push_back(line);
  }
  if (lines.empty()) lines.emplace_back();
  SetOKVariable(call, SetTextArrayParameter(call, 2, lines));
}

// ---- References: expressions of the language and links inside styled text.

namespace {

// What the references are computed in: the block of the running method.
void* LanguageContextOf(const CommandCall& call) { return call.block; }

// The range of the reference commands from parameter n: without a start, the selection of the
// object being edited (else the whole text); with insert, a missing end or an end of 0 is the
// start (nothing replaced).
bool ReadReferenceRange(const CommandCall& call, const StyledTextTarget& target, sLONG n, bool insert, sLONG* outStart,
                        sLONG* outEnd) {
  if (n > call.parameterCount) {
    if (!target.GetSelection(outStart, outEnd) || *outEnd < *outStart) {
      *outStart = 0;
      *outEnd = kEndOfText;
    }
    return true;
  }
  if (insert && (n + 1 > call.parameterCount || GetLongParameter(call, n + 1) == 0)) {
    if (GetPendingLanguageErrorCode() != 0 ||
        !ResolvePosition(call, target, GetLongParameter(call, n), outStart))
      return false;
    *outEnd = *outStart;
    return GetPendingLanguageErrorCode() == 0;
  }
  return ReadRange(call, target, n, RangeDefault::kWholeOrToEnd, outStart, outEnd);
}

// The span text of the target, a reference put over its range, written back.
void InsertReference(CommandCall& call, const nexa::VTextReference& reference, const VString& value, sLONG rangeAt,
                     bool compute) {
  StyledTextTarget target(call, true);
  sLONG start = 0, end = 0;
  VString span;
  bool ok = ReadReferenceRange(call, target, rangeAt, true, &start, &end) && target.Read(span);
  if (ok && start == kEndOfText) start = end = nexa::VSpanTextParser::Get()->GetPlainLength(span);
  ok = ok && nexa::VSpanTextParser::Get()->InsertReference(span, start, end, reference, value);
  if (ok && compute)
    ok = nexa::VSpanTextParser::Get()->ComputeExpressions(span, start, start + 1, true, false, LanguageContextOf(call));
  ok = ok && target.Write(span);
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}

}  // namespace

// 1280: a link over the range: its address, then the text it shows.
void Command_1280(CommandCall& call, sLONG) {
  const sLONG first = FormObjectDesignation(call).Next();
  nexa::VTextReference link;
  link.kind = nexa::VTextReference::kURL;
  VString text;
  GetTextParameter(call, first, link.source);
  GetTextParameter(call, first + 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  InsertReference(call, link, text, first + 2, false);
}

// 1281: an expression over the range, shown computed.
void InsertExpressionCommand(CommandCall& call, sLONG) {
  GetDocSpanTextRefDelegate();
  const sLONG first = FormObjectDesignation(call).Next();
  VString source;
  GetTextParameter(call, first, source);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VTextReference expression;
  if (!NormalizeExpressionText(source, expression.source)) {
    SetOKVariable(call, false);
    return;
  }
  InsertReference(call, expression, VString(), first + 1, true);
}

namespace {

// 1282, 1285: the expressions of the range computed again and/or made plain text.
void ComputeOrFreeze(CommandCall& call, bool freeze) {
  GetDocSpanTextRefDelegate();
  StyledTextTarget target(call, true);
  sLONG start = 0, end = 0;
  const bool compute = !freeze || target.Next() + 2 <= call.parameterCount;
  bool ok = ReadReferenceRange(call, target, target.Next(), false, &start, &end);
  // Computing alone concerns only the text being edited.
  if (ok && (freeze || target.Edited())) {
    VString span;
    ok = target.Read(span) &&
         nexa::VSpanTextParser::Get()->ComputeExpressions(span, start, end, compute, freeze, LanguageContextOf(call));
    VString before;
    target.Read(before);
    ok = ok && (span == before || target.Write(span));
  }
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}

// The first reference of a kind in the range of the command; false when none.
bool FindReference(const CommandCall& call, StyledTextTarget& target, sLONG rangeAt, sLONG kind, VString& outSpan,
                   nexa::VTextReference& outReference) {
  sLONG start = 0, end = 0;
  if (!ReadReferenceRange(call, target, rangeAt, false, &start, &end) || !target.Read(outSpan)) return false;
  return nexa::VSpanTextParser::Get()->FindReference(outSpan, start, end, kind, outReference);
}

}  // namespace

void FreezeExpressionsCommand(CommandCall& call, sLONG) { ComputeOrFreeze(call, true); }
void ComputeExpressionsCommand(CommandCall& call, sLONG) { ComputeOrFreeze(call, false); }

// 1287: the source of the first expression of the range, in its usual spelling.
void GetExpressionCommand(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  VString span, source;
  nexa::VTextReference reference;
  const bool ok = FindReference(call, target, target.Next(), nexa::VTextReference::kExpression, span, reference) &&
                  NormalizeExpressionText(reference.source, source);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, ok ? source : VString());
  SetOKVariable(call, ok);
}

// 1288: the text and the address of the first link of the range.
void GetUrlCommand(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  const sLONG first = target.Next();
  VString span, plain, text;
  nexa::VTextReference reference;
  const bool ok = FindReference(call, target, first + 2, nexa::VTextReference::kURL, span, reference) &&
                  nexa::VSpanTextParser::Get()->GetPlainText(span, plain);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (ok) plain.GetSubString(reference.begin + 1, reference.end - reference.begin, text);
  SetTextParameter(call, first, text);
  SetTextParameter(call, first + 1, ok ? reference.source : VString());
  SetOKVariable(call, ok);
}

// 1286: what the range holds: 0 plain text, 1 a link, 2 an expression, 3 a reference and more,
// 4 and 5 the other kinds; the block of that content the range starts in.
void GetContentTypeCommand(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  const sLONG first = target.Next();
  sLONG start = 0, end = 0;
  VString span;
  bool ok = ReadReferenceRange(call, target, first, false, &start, &end) && target.Read(span);
  const sLONG length = ok ? nexa::VSpanTextParser::Get()->GetPlainLength(span) : -1;
  ok = ok && length >= 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  sLONG type = 0, blockStart = start, blockEnd = end;
  if (ok) {
    if (end == kEndOfText || end > length) end = length;
    if (start == kEndOfText || start > length) start = length;
    nexa::VTextReference reference;
    if (nexa::VSpanTextParser::Get()->FindReference(span, start, end, -1, reference)) {
      static const std::pair<sLONG, sLONG> kTypes[] = {{0, 2}, {1, 1}, {2, 5}, {4, 4}};
      for (const auto& [kind, code] : kTypes)
        if (reference.kind == kind) type = code;
      if (start < reference.begin || end > reference.end) type = 3;
      blockStart = std::max(start, reference.begin);
      blockEnd = std::min(std::max(end, blockStart + 1), reference.end);
    } else {
      // Plain text up to the next reference, the end of the text or a change of style.
      blockStart = start;
      blockEnd = std::min(length, nexa::VSpanTextParser::Get()->GetStyleRunEnd(span, start));
      if (nexa::VSpanTextParser::Get()->FindReference(span, start, length, -1, reference))
        blockEnd = std::min(blockEnd, reference.begin);
    }
  }
  SetLongResult(call, ok ? type : 0);
  if (first + 2 <= call.parameterCount) SetLongParameter(call, first + 2, blockStart + 1);
  if (first + 3 <= call.parameterCount) SetLongParameter(call, first + 3, blockEnd + 1);
  SetOKVariable(call, ok);
}

namespace {

constexpr sLONG kOptionReferenceDisplay = 1;

// The options of the pairs from parameter n: only the display of references is one.
bool OptionsAreKnown(const CommandCall& call, sLONG n) {
  for (; n + 1 <= call.parameterCount; n += 2)
    if (GetLongParameter(call, n) != kOptionReferenceDisplay) return false;
  return GetPendingLanguageErrorCode() == 0;
}

}  // namespace

// 1289: references shown as their sources (true) or their values (false).
void SetTextOptionsCommand(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  const sLONG first = target.Next();
  if (!OptionsAreKnown(call, first)) {
    if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, false);
    return;
  }
  for (sLONG n = first; n + 1 <= call.parameterCount; n += 2) {
    const bool sources = GetLongParameter(call, n + 1) != 0;
    for (VFormObject* object : target.Objects())
      if (auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(object))
        styled->SetReferenceDisplay(sources ? nexa::kRefsShowSources : nexa::kRefsShowValues);
  }
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, true);
}

// 1290: whether references show their sources; only the last pair's variable is written.
void GetTextOptionsCommand(CommandCall& call, sLONG) {
  StyledTextTarget target(call, false);
  const sLONG first = target.Next();
  if (!OptionsAreKnown(call, first)) {
    if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, false);
    return;
  }
  // The object being edited when it is named, else the last named.
  VFormObject_TextEdit_MultiStyle* styled = target.Edited();
  for (auto it = target.Objects().rbegin(); !styled && it != target.Objects().rend(); ++it)
    styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(*it);
  const bool sources = styled && (styled->GetReferenceDisplay() & nexa::kRefsSourceBits) != 0;
  sLONG last = 0;
  for (sLONG n = first; n + 1 <= call.parameterCount; n += 2) last = n + 1;
  if (last) SetLongParameter(call, last, sources ? 1 : 0);
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, true);
}

// ---- Style sheets.

namespace {

const VString kAutomaticStyleSheet("__automatic__");

VStyleSheetManager_resource* CurrentStyleSheets() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetStyleSheetManager() : nullptr;
}

}  // namespace

// 1255: the names of the style sheets, the automatic one first.
void GetStyleSheetNamesCommand(CommandCall& call, sLONG) {
  std::vector<VString> names;
  if (VStyleSheetManager_resource* sheets = CurrentStyleSheets()) sheets->GetStyleSheetNames(names);
  names.insert(names.begin(), kAutomaticStyleSheet);
  SetTextArrayParameter(call, 1, names);
}

// 1256: the font, size and style of a style sheet; the automatic one is the standard font.
void GetStyleSheetInfoCommand(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  VString font;
  sLONG size = 0, style = 0;
  bool ok = false;
  if (name.EqualToString(kAutomaticStyleSheet)) {
    nexa::VRefPtr<nexa::VFont> standard = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainStdFont(2));
    if (standard) {
      font = standard->GetName();
      size = sLONG(standard->GetPixelSize());
      const uLONG face = standard->GetFace();
      style = (face & nexa::KFS_BOLD ? 1 : 0) | (face & nexa::KFS_ITALIC ? 2 : 0) | (face & nexa::KFS_UNDERLINE ? 4 : 0);
      ok = true;
    }
  } else if (VStyleSheetManager_resource* sheets = CurrentStyleSheets()) {
    sLONG id = 0;
    nexa::sWORD sheetSize = 0, face = 0;
    if (sheets->FindStyleSheet(name, id) && sheets->GetFontOfStyleSheet(id, font, sheetSize, face)) {
      size = sheetSize;
      style = face;
      ok = true;
    }
  }
  if (ok) {
    SetTextParameter(call, 2, font);
    SetLongParameter(call, 3, size);
    SetLongParameter(call, 4, style);
  }
  if (GetPendingLanguageErrorCode() == 0) SetOKVariable(call, ok);
}
