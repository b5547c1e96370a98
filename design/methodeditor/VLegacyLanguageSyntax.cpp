#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/MethodChecks.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "app/base/VQzLocalizationManager.h"
#include "database/IQzDatabase.h"
#include "design/CParser.h"
#include "design/CodeEditorArea.h"
#include "design/CSQLParser.h"
#include "design/MethodEditorPreferences.h"
#include "design/methodeditor/VSQLSyntaxServices.h"
#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

bool OpensFoldableBlock(sLONG kind) {
  switch (kind) {
    case kTokenWhile: case kTokenIf: case kTokenElse: case kTokenCaseOf: case kTokenCaseBranch:
    case kTokenFor: case kTokenRepeat: case kTokenBeginSQL:
      return true;
    default:
      return false;
  }
}

bool EndsWithBackslash(const VString& text) { return text.GetLength() > 0 && text[text.GetLength() - 1] == u'\\'; }

VString WithoutLastChar(const VString& text) { return text.GetSubString(1, text.GetLength() - 1); }

bool IsWordLetter(UniChar c) { return c == u'_' || c == u'$' || u_isalnum(UChar32(c)); }

bool IsBlank(UniChar c) { return c == u' ' || c == u'\t' || c == 0xA0; }

}  // namespace

VLegacyLanguageSyntaxParams::VLegacyLanguageSyntaxParams(VObject* editorArea, VCodeDescriptor* code, sLONG option,
                                                         sLONG defaultTable, IQzDatabase* database)
    : fEditorArea(editorArea), fOption(option), fDatabase(database), fDefaultTable(defaultTable) {
  fCode.Set(code);
}

VLegacyLanguageSyntaxParams::~VLegacyLanguageSyntaxParams() = default;

void VLegacyLanguageSyntaxParams::SetCodeReference(VCodeDescriptor* code) {
  if (code != fCode.Get()) fCode.Set(code);
}

struct VLegacyLanguageSyntax::Statement {
  VString text;
  sLONG first = 0;
  sLONG count = 1;
};

VLegacyLanguageSyntax::VLegacyLanguageSyntax(MethodEditorPreferences* settings)
    : fSettings(settings ? settings : &MethodEditorPreferences::Get()) {}

VLegacyLanguageSyntax::~VLegacyLanguageSyntax() = default;

VLegacyLanguageSyntax& VLegacyLanguageSyntax::Get() {
  static VLegacyLanguageSyntax* syntax = new VLegacyLanguageSyntax;  // lives with the program
  // The SQL services as the program has them now: the component may come or go.
  syntax->SetSQLServices(FindSQLSyntaxServices());
  return *syntax;
}

void VLegacyLanguageSyntax::AttachDocument(ICodeEditorDocument& document) { PushStyles(document); }

void VLegacyLanguageSyntax::PushStyles(ICodeEditorDocument& document) const { fSettings->WriteStyles(document); }

sLONG VLegacyLanguageSyntax::GetTabWidth() const { return fSettings->GetIndentation(); }

namespace {

// The params of a document made by the method editor or the debugger; null for another.
VLegacyLanguageSyntaxParams* ParamsOf(const ICodeEditorDocument& document) {
  return dynamic_cast<VLegacyLanguageSyntaxParams*>(document.GetSyntaxParams());
}

}  // namespace

VLegacyLanguageSyntax::Statement VLegacyLanguageSyntax::GatherStatement(ICodeEditorDocument& document, sLONG line,
                                                                        bool& outColourNext) const {
  Statement statement;
  document.SetLineContinued(line, false);
  document.GetLineText(line, statement.text);
  statement.first = line;
  VString above;
  while (statement.first > 0) {
    document.GetLineText(statement.first - 1, above);
    if (!EndsWithBackslash(above)) break;
    statement.text = WithoutLastChar(above).AppendString(statement.text);
    document.SetLineContinued(line, true);
    --statement.first;
    ++statement.count;
  }
  outColourNext = false;
  const sLONG lineCount = document.GetLineCount();
  if (EndsWithBackslash(statement.text)) {
    statement.text = WithoutLastChar(statement.text);
    VString below;
    for (sLONG next = line + 1; next < lineCount; ++next) {
      document.SetLineContinued(next, true);
      document.GetLineText(next, below);
      ++statement.count;
      if (!EndsWithBackslash(below)) {
        statement.text += below;
        break;
      }
      statement.text += WithoutLastChar(below);
    }
  } else {
    outColourNext = line + 1 < lineCount && document.IsLineContinued(line + 1);
  }
  return statement;
}

void VLegacyLanguageSyntax::ColorizeLine(ICodeEditorDocument& document, sLONG line, bool flag) {
  if (line < 0 || line >= document.GetLineCount()) return;
  bool colourNext = false;
  const Statement statement = GatherStatement(document, line, colourNext);

  // Where each line of the statement starts in the joined text, and its length there.
  std::vector<sLONG> offsets, lengths;
  sLONG offset = 0;
  VString text;
  for (sLONG i = 0; i < statement.count; ++i) {
    const sLONG at = statement.first + i;
    document.GetLineText(at, text);
    sLONG length = text.GetLength();
    document.SetRunStyle(at, 0, length, 0);
    if (EndsWithBackslash(text)) {
      --length;
      document.SetRunStyle(at, length, length + 1, uBYTE(kCodeCommentStyle));
    }
    offsets.push_back(offset);
    lengths.push_back(length);
    offset += length;
  }
  auto colourToken = [&](sLONG start, sLONG end, sLONG style) {
    for (sLONG i = 0; i < statement.count; ++i) {
      const sLONG from = std::max<sLONG>(start - offsets[size_t(i)], 0);
      const sLONG to = std::min<sLONG>(end - offsets[size_t(i)], lengths[size_t(i)]);
      if (from < to) document.SetRunStyle(statement.first + i, from, to, uBYTE(style));
    }
  };

  const sLONG first = statement.first;
  if (document.GetLineKind(first) == ICodeEditorDocument::kNoKind && first > 0) {
    const sLONG above = document.GetLineKind(first - 1);
    if (above == kTokenBeginSQL || above == kSQLLineKind || above == 50) document.SetLineKind(first, kSQLLineKind);
  }

  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  IQzDatabase* database = params ? params->GetDatabase() : nullptr;
  const sLONG defaultTable = params ? params->GetDefaultTable() : 0;
  const bool sql = document.GetLineKind(first) == kSQLLineKind;
  std::unique_ptr<CParser> parser(sql ? new CSQLParser(true, database) : new CParser(true, database));
  parser->ParseString(defaultTable, statement.text);
  if (!sql) {
    // A statement that does not read as code is marked as it is typed, on the line it starts on
    // (the block structure's marks come after, from the folding pass).
    document.SetLineErrorText(first, StatementCheckMessage(*parser, statement.text));
    document.SetLineClosingText(line, VString());
  }
  for (sLONG t = 0; t < parser->GetTokenCount(); ++t) {
    const CToken* token = parser->GetToken(t);
    colourToken(token->fStart, token->fEnd, GetTokenStyle(token->fRecord, database));
  }
  const sLONG kind = parser->GetFirstTokenKind();
  document.SetLineKind(first, kind);
  document.SetLineFoldMarker(first, OpensFoldableBlock(kind), false, false);
  document.SetLineColorized(first, true);
  for (sLONG i = 1; i < statement.count; ++i) {
    document.SetLineKind(first + i, kContinuedLineKind);
    document.SetLineFoldMarker(first + i, false, false, false);
  }
  if (sql) {
    if (fSQL) fSQL->ColorizeLine(document, line);
    if (document.GetLineKind(line) == kTokenEndSQL) {
      document.GetLineText(line, text);
      document.SetRunStyle(line, 0, text.GetLength(), uBYTE(kCodeCommandStyle));
    }
  }
  if (colourNext) ColorizeLine(document, line + 1, flag);
}

void VLegacyLanguageSyntax::ColorizeAll(ICodeEditorDocument& document) {
  for (sLONG line = 0; line < document.GetLineCount(); ++line) {
    ColorizeLine(document, line, false);
    // The lines a statement went on over were coloured with it.
    while (line + 1 < document.GetLineCount() && document.GetLineKind(line + 1) == kContinuedLineKind) ++line;
  }
  ComputeFolding(document);
}

bool VLegacyLanguageSyntax::IsBlockLine(ICodeEditorDocument& document, sLONG line) {
  const sLONG kind = document.GetLineKind(line);
  if ((kind >= kTokenWhile && kind <= kTokenEndCase) || (kind >= kTokenFor && kind <= kTokenUntil) ||
      kind == kTokenBeginSQL || kind == kTokenEndSQL || (kind >= kFirstErrorKind && kind <= kLastErrorKind))
    return true;
  if (kind == kSQLLineKind) return fSQL && fSQL->IsBlockLine(document, line);
  if (kind == kContinuedLineKind) {
    for (sLONG above = line - 1; above >= 0; --above)
      if (document.GetLineKind(above) != kContinuedLineKind) return IsBlockLine(document, above);
  }
  return false;
}

bool VLegacyLanguageSyntax::GetWordRange(ICodeEditorDocument& document, sLONG line, sLONG position, sLONG& outStart,
                                         sLONG& outLength, bool namesWithSpaces) const {
  VString text;
  std::vector<uBYTE> styles;
  document.GetLineText(line, text);
  document.GetLineStyles(line, styles);
  const sLONG length = text.GetLength();
  styles.resize(size_t(length), 0);
  const sLONG p = std::clamp<sLONG>(position, 0, length);
  outStart = p;
  outLength = 0;
  if (length == 0) return true;
  const sLONG e = styles[size_t(p == length ? p - 1 : p)];
  bool w = namesWithSpaces;
  if (e == 1 || e == 2 || e == kCodeCommentStyle) w = !w;

  const bool inSpaces = (p < length && p > 0 && text[p] == u' ' && text[p - 1] == u' ') ||
                        (p == length && text[p - 1] == u' ');
  if (inSpaces) {
    sLONG start = p, end = p;
    while (start > 0 && text[start - 1] == u' ') --start;
    while (end < length && text[end] == u' ') ++end;
    outStart = start;
    outLength = end - start;
    return true;
  }
  auto inWord = [&](sLONG at) {
    const UniChar c = text[at];
    const sLONG style = styles[size_t(at)];
    if (IsWordLetter(c)) return true;
    if ((c == u'<' || c == u'>') && (style == 12 || style == kCodeCommentStyle)) return true;
    if (!w || style != e) return false;
    if (c == u' ') return e != 0 && e != kCodeCommentStyle;
    return (c == u'[' || c == u']') && (e == 1 || e == 2 || e == kCodeCommentStyle);
  };
  if (p < length && !inWord(p)) {
    outLength = 1;
    return true;
  }
  sLONG end = p;
  while (end < length && inWord(end)) {
    if (text[end] == u'[' && end != p) break;
    ++end;
  }
  sLONG start = p;
  while (start > 0 && inWord(start - 1)) --start;
  outStart = start;
  outLength = end - start;
  return true;
}

bool VLegacyLanguageSyntax::SelectWordAt(ICodeEditorDocument& document, sLONG line, sLONG position, bool) const {
  VString text;
  document.GetLineText(line, text);
  if (position == text.GetLength() && position > 0) --position;
  sLONG start = 0, length = 0;
  GetWordRange(document, line, position, start, length, false);
  const sLONG display = document.GetDisplayLine(line);
  document.SelectRange(start, start + length, display, display, true);
  return true;
}

bool VLegacyLanguageSyntax::IsCommentOrBlankLine(const VString& text) {
  sLONG at = 0;
  while (at < text.GetLength() && IsBlank(text[at])) ++at;
  return at == text.GetLength() || (at + 1 < text.GetLength() && text[at] == u'/' && text[at + 1] == u'/');
}

void VLegacyLanguageSyntax::ToggleLineComment(VString& text, bool comment) {
  if (comment) {
    text = VString("  //").AppendString(text);
    return;
  }
  if (!IsCommentOrBlankLine(text)) return;
  sLONG at = 0;
  while (at < text.GetLength() && IsBlank(text[at])) ++at;
  const sLONG removed = std::min<sLONG>(at + 2, text.GetLength());
  text = text.GetSubString(removed + 1, text.GetLength() - removed);
}

bool VLegacyLanguageSyntax::IsValidationChar(UniChar c) const {
  if (!fSettings->GetValidateWithDelimiters()) return false;
  switch (c) {
    case u'#': case u'(': case u')': case u'+': case u'-': case u'/': case u':': case u';': case u'=': case u'>':
    case u'{':
      return true;
    default:
      return false;
  }
}

bool VLegacyLanguageSyntax::IsBraceChar(ICodeEditorDocument& document, sLONG line, sLONG, UniChar c) {
  if (document.GetLineKind(line) == kTokenComment) return false;
  return c == u'(' || c == u')' || c == u'{' || c == u'}';
}

void VLegacyLanguageSyntax::AddBreakpointAtLine(ICodeEditorDocument& document, sLONG line, sLONG& outIdentifier,
                                                bool& outState) {
  outIdentifier = 0;
  outState = false;
  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  if (!params || !params->GetDatabase() || !fBreakpoints) return;
  params->SetBusy(true);
  outIdentifier = fBreakpoints->AddBreakAtLine(params->GetCodeReference(), line);
  params->SetBusy(false);
  outState = outIdentifier != 0 && fBreakpoints->GetBreakState(params->GetCodeReference(), outIdentifier);
}

void VLegacyLanguageSyntax::RemoveBreakpointAtLine(ICodeEditorDocument& document, sLONG line) {
  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  if (!params || !params->GetDatabase() || !fBreakpoints) return;
  params->SetBusy(true);
  fBreakpoints->RemoveBreakAtLine(params->GetCodeReference(), line);
  params->SetBusy(false);
}

void VLegacyLanguageSyntax::UpdateBreakpointLines(ICodeEditorDocument& document, const std::vector<sWORD>& identifiers,
                                                  const std::vector<sLONG>& lines) {
  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  if (!params || !params->GetDatabase() || !fBreakpoints) return;
  for (size_t i = 0; i < identifiers.size() && i < lines.size(); ++i)
    fBreakpoints->SetBreakLine(params->GetCodeReference(), identifiers[i], lines[i]);
  params->SetBusy(true);
  fBreakpoints->Refresh(params->GetCodeReference());
  params->SetBusy(false);
}

bool VLegacyLanguageSyntax::ShiftBreakpoints(ICodeEditorDocument& document, sLONG line, sLONG delta) {
  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  if (params && params->IsBusy()) return false;
  if (params && params->GetDatabase() && fBreakpoints)
    fBreakpoints->ShiftBreaks(params->GetCodeReference(), line, delta);
  return true;
}

bool VLegacyLanguageSyntax::EditBreakpoint(ICodeEditorDocument& document, sLONG identifier, bool& outState) {
  outState = false;
  VLegacyLanguageSyntaxParams* params = ParamsOf(document);
  if (!params || !params->GetDatabase() || !fBreakpoints) return false;
  bool handled = false;
  if (fBreakListener) fBreakListener(identifier, &handled);
  outState = fBreakpoints->GetBreakState(params->GetCodeReference(), identifier);
  return handled;
}
