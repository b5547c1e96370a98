#include "design/methodeditor/MethodEditorDefinition.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/CodeEditorArea.h"
#include "design/MethodText.h"
#include "design/VMethodList.h"
#include "platform/components/CodeEditorDocument.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr size_t kMaxCommentLinesAbove = 11;

bool IsFollowedKind(uint8_t kind) {
  return kind == kTokenLocalVariable || kind == kTokenProcessVariable || kind == kTokenInterprocessVariable ||
         kind == kTokenParameter;
}

sLONG CommandNumber(const CToken& token) { return ReadTokenRecord16(token.fRecord, 2); }

uint8_t KindOf(const CToken* token) { return token && !token->fRecord.empty() ? token->fRecord[0] : 0xFF; }

VString TokenText(const VString& line, const CToken& token) {
  return line.GetSubString(token.fStart + 1, token.fTrimmedEnd - token.fStart);
}

// A parameter is the same by its number (the record), a variable by its name in any case.
bool SameVariable(const VString& lineA, const CToken& a, const VString& lineB, const CToken& b) {
  if (a.fRecord.empty() || b.fRecord.empty() || a.fRecord[0] != b.fRecord[0]) return false;
  if (a.fRecord[0] == kTokenParameter) return a.fRecord == b.fRecord;
  return TokenText(lineA, a).CompareToString(TokenText(lineB, b), false) == nexa::CR_EQUAL;
}

// The comment that ends a line, or none.
bool TrailingComment(const CParser& parser, const VString& line, VString& out) {
  const sLONG count = parser.GetTokenCount();
  const CToken* last = count > 0 ? parser.GetToken(count - 1) : nullptr;
  if (!last || last->fRecord.empty() || last->fRecord[0] != kTokenComment) return false;
  out = TokenText(line, *last);
  if (out.GetLength() >= 2 && out[0] == u'/' && out[1] == u'/') out.Remove(1, 2);
  return true;
}

// A comment line without its indentation.
VString CommentOfLine(const VString& line) {
  VString text = line;
  while (!text.IsEmpty() && (text[0] == u' ' || text[0] == u'\t')) text.Remove(1, 1);
  return text;
}

}  // namespace

bool IsDeclarationCommand(sLONG command) {
  static const sLONG kRanges[][2] = {{218, 224},  {261, 261},   {279, 280},   {282, 287}, {293, 293},
                                     {301, 301},  {305, 307},   {352, 352},   {512, 512}, {604, 604},
                                     {646, 647},  {718, 718},   {1216, 1216}, {1221, 1223}};
  for (const auto& range : kRanges)
    if (command >= range[0] && command <= range[1]) return true;
  return false;
}

namespace {

// The lines a declaration is looked for in, with their kinds (the first token's).
struct DeclarationLines {
  sLONG count = 0;
  std::function<VString(sLONG)> text;
  std::function<sLONG(sLONG)> kind;
};

// The first line whose declaration command declares the wanted token (`wantedLine` its text).
MethodDeclaration FindDeclarationIn(const DeclarationLines& lines, const VString& wantedLine, const CToken& wanted) {
  MethodDeclaration found;
  CParser parser(true, CParser::GetHostDatabase());
  for (sLONG i = 0; i < lines.count; ++i) {
    if (lines.kind(i) != kTokenCommand) continue;
    const VString text = lines.text(i);
    parser.ParseString(0, text);
    const CToken* command = parser.GetTokenCount() > 0 ? parser.GetToken(0) : nullptr;
    if (KindOf(command) != kTokenCommand || !IsDeclarationCommand(CommandNumber(*command))) continue;
    // The command and the token after it (the parenthesis) are not declared names.
    for (sLONG t = 2; t < parser.GetTokenCount(); ++t) {
      const CToken* token = parser.GetToken(t);
      if (!SameVariable(text, *token, wantedLine, wanted)) continue;
      found.line = i;
      found.text = TokenText(text, *command);
      found.text.AppendCString(" : ").AppendString(TokenText(text, *token));
      VString comment;
      if (TrailingComment(parser, text, comment)) {
        found.text.AppendCString("\r//").AppendString(comment);
        return found;
      }
      std::vector<VString> above;
      for (sLONG up = i - 1; up >= 0 && above.size() < kMaxCommentLinesAbove; --up) {
        if (lines.kind(up) != kTokenComment) break;
        above.insert(above.begin(), CommentOfLine(lines.text(up)));
      }
      for (const VString& c : above) found.text.AppendUniChar(u'\r').AppendString(c);
      return found;
    }
  }
  return found;
}

DeclarationLines LinesOf(const CodeEditorDocument& document) {
  return {document.GetLineCount(), [&document](sLONG i) { return document.GetLine(i).text; },
          [&document](sLONG i) { return document.GetLineKind(i); }};
}

// The tokens at the caret, or of the selection's first line; `outIndex` the caret's token (the
// first with a selection), -1 when none.
void ParseAtSelection(const CodeEditorDocument& document, CParser& parser, VString& outText, sLONG& outIndex) {
  outIndex = -1;
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  if (startLine < 0 || startLine >= document.GetLineCount()) return;
  if (document.IsSelectionEmpty()) {
    outText = document.GetLine(startLine).text;
    parser.ParseString(0, outText);
    outIndex = parser.FindTokenBefore(startPosition, true);
    return;
  }
  document.GetSelectedText(outText, false);
  for (sLONG i = 0; i < outText.GetLength(); ++i)
    if (outText[i] == u'\r') {
      outText.Truncate(i);
      break;
    }
  parser.ParseString(0, outText);
  if (parser.GetTokenCount() > 0) outIndex = 0;
}

// A text literal's text without its quotes.
VString LiteralText(const VString& line, const CToken& token) {
  VString text = TokenText(line, token);
  if (text.GetLength() >= 2 && text[0] == u'"' && text[text.GetLength() - 1] == u'"')
    text = text.GetSubString(2, text.GetLength() - 2);
  return text;
}

sLONG FindFormIn(const VFormList* list, const VString& name) { return list ? list->GetEntryValueByName(name) : 0; }

}  // namespace

MethodDeclaration FindLocalDeclaration(const CodeEditorDocument& document, sLONG line, sLONG position) {
  if (line < 0 || line >= document.GetLineCount()) return {};
  CParser atCaret(true, CParser::GetHostDatabase());
  const VString caretLine = document.GetLine(line).text;
  atCaret.ParseString(0, caretLine);
  const sLONG index = atCaret.FindTokenBefore(position, true);
  const CToken* wanted = index >= 0 ? atCaret.GetToken(index) : nullptr;
  if (!wanted || !IsFollowedKind(KindOf(wanted))) return {};
  return FindDeclarationIn(LinesOf(document), caretLine, *wanted);
}

MethodDeclaration FindCompilerDeclaration(VQzDatabase* database, uBYTE kind, const VString& name, sLONG* outMethodID) {
  if (outMethodID) *outMethodID = 0;
  const VMethodList* methods = database ? database->GetMethodList() : nullptr;
  if (!methods || (kind != kTokenProcessVariable && kind != kTokenInterprocessVariable)) return {};
  // The wanted variable as a token of its own line.
  CParser parser(true, CParser::GetHostDatabase());
  parser.ParseString(0, name);
  const CToken* wanted = parser.GetTokenCount() == 1 ? parser.GetToken(0) : nullptr;
  if (KindOf(wanted) != kind) return {};
  std::vector<sLONG> ids;
  methods->CollectCompilerMethods(ids);
  for (const sLONG id : ids) {
    VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(id, nullptr);
    if (!tokens) continue;
    std::vector<VString> lines;
    GetTokensLines(*tokens, 0, lines);
    std::vector<sLONG> kinds;
    CParser lineParser(true, CParser::GetHostDatabase());
    for (const VString& line : lines) {
      lineParser.ParseString(0, line);
      kinds.push_back(lineParser.GetTokenCount() > 0 ? KindOf(lineParser.GetToken(0)) : -1);
    }
    const DeclarationLines in{sLONG(lines.size()), [&lines](sLONG i) { return lines[size_t(i)]; },
                              [&kinds](sLONG i) { return kinds[size_t(i)]; }};
    MethodDeclaration found = FindDeclarationIn(in, name, *wanted);
    if (found.line >= 0) {
      if (outMethodID) *outMethodID = id;
      return found;
    }
  }
  return {};
}

MethodDefinition FindDefinition(VQzDatabase* database, const CodeEditorDocument& document) {
  MethodDefinition definition;
  CParser parser(true, CParser::GetHostDatabase());
  VString text;
  sLONG index = -1;
  ParseAtSelection(document, parser, text, index);
  const CToken* token = index >= 0 ? parser.GetToken(index) : nullptr;
  if (!token) return definition;
  definition.name = TokenText(text, *token);
  switch (KindOf(token)) {
    case kTokenCommand:
      definition.kind = MethodDefinition::Kind::Command;
      definition.number = CommandNumber(*token);
      return definition;
    case kTokenMethod:
      definition.kind = MethodDefinition::Kind::Method;
      if (database) definition.number = std::max<sLONG>(database->FindProjectMethod(definition.name), 0);
      return definition;
    case kTokenConstant: {
      if (token->fRecord.size() < 3 || token->fRecord[2] != kTokenString) return definition;
      definition.kind = MethodDefinition::Kind::Form;
      definition.name = LiteralText(text, *token);
      if (!database) return definition;
      // After a table and ";" the literal names a form of that table, else any form.
      const CToken* separator = index >= 2 ? parser.GetToken(index - 1) : nullptr;
      const CToken* table = index >= 2 ? parser.GetToken(index - 2) : nullptr;
      if (KindOf(separator) == kTokenSeparator && KindOf(table) == kTokenField && ReadTokenRecord16(table->fRecord, 2) == 0) {
        definition.table = ReadTokenRecord16(table->fRecord, 4);
        if (VDBQzTableProxy* proxy = database->GetTableProxy(definition.table))
          definition.number = FindFormIn(database->GetTableFormList(proxy), definition.name);
        return definition;
      }
      definition.number = FindFormIn(database->GetProjectFormList(), definition.name);
      for (VTableIterator it(database); definition.number == 0 && it.GetTableNumber() != 0; it.Next())
        if (VDBQzTableProxy* proxy = it.GetTableProxy()) {
          definition.number = FindFormIn(database->GetTableFormList(proxy), definition.name);
          if (definition.number != 0) definition.table = it.GetTableNumber();
        }
      return definition;
    }
    case kTokenLocalVariable:
    case kTokenProcessVariable:
    case kTokenInterprocessVariable:
    case kTokenParameter:
      break;
    default:
      return definition;
  }
  definition.kind = MethodDefinition::Kind::Variable;
  definition.declaration = FindDeclarationIn(LinesOf(document), text, *token);
  if (definition.declaration.line >= 0 ||
      (KindOf(token) != kTokenProcessVariable && KindOf(token) != kTokenInterprocessVariable))
    return definition;
  sLONG methodID = 0;
  MethodDeclaration compiled = FindCompilerDeclaration(database, KindOf(token), definition.name, &methodID);
  if (compiled.line >= 0) {
    definition.kind = MethodDefinition::Kind::CompilerVariable;
    definition.number = methodID;
    definition.declaration = compiled;
  }
  return definition;
}

std::vector<VariableUse> FindVariableUses(const CodeEditorDocument& document, const VString& name) {
  std::vector<VariableUse> uses;
  CParser parser(true, CParser::GetHostDatabase());
  parser.ParseString(0, name);
  const CToken* wanted = parser.GetTokenCount() == 1 ? parser.GetToken(0) : nullptr;
  const uint8_t kind = KindOf(wanted);
  if (!IsFollowedKind(kind) || kind == kTokenParameter) return uses;
  const CToken wantedToken = *wanted;
  CParser lineParser(true, CParser::GetHostDatabase());
  for (sLONG line = 0; line < document.GetLineCount(); ++line) {
    const VString& text = document.GetLine(line).text;
    lineParser.ParseString(0, text);
    for (sLONG i = 0; i < lineParser.GetTokenCount(); ++i) {
      const CToken& token = *lineParser.GetToken(i);
      if (SameVariable(text, token, name, wantedToken))
        uses.push_back({line, sLONG(token.fStart), sLONG(token.fTrimmedEnd - token.fStart)});
    }
  }
  return uses;
}
