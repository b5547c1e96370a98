#include "design/methodeditor/MethodEditorDefinition.h"

#include <vector>

#include "design/CParser.h"
#include "design/methodeditor/CodeEditorDocument.h"
#include "language/interpreter/TokenLine.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr size_t kMaxCommentLinesAbove = 11;

bool IsFollowedKind(uint8_t kind) {
  return kind == kTokenLocalVariable || kind == kTokenProcessVariable || kind == kTokenInterprocessVariable ||
         kind == kTokenParameter;
}

sLONG CommandNumber(const CToken& token) {
  return token.fRecord.size() >= 4 ? sLONG(token.fRecord[2]) | (sLONG(token.fRecord[3]) << 8) : 0;
}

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

MethodDeclaration FindLocalDeclaration(const CodeEditorDocument& document, sLONG line, sLONG position) {
  MethodDeclaration found;
  if (line < 0 || line >= document.GetLineCount()) return found;
  CParser atCaret(true, CParser::GetHostDatabase());
  const VString caretLine = document.GetLine(line).text;
  atCaret.ParseString(0, caretLine);
  const sLONG index = atCaret.FindTokenBefore(position, true);
  const CToken* wanted = index >= 0 ? atCaret.GetToken(index) : nullptr;
  if (!wanted || wanted->fRecord.empty() || !IsFollowedKind(wanted->fRecord[0])) return found;

  CParser parser(true, CParser::GetHostDatabase());
  for (sLONG i = 0; i < document.GetLineCount() && found.line < 0; ++i) {
    if (document.GetLineKind(i) != kTokenCommand) continue;
    const VString& text = document.GetLine(i).text;
    parser.ParseString(0, text);
    const CToken* command = parser.GetTokenCount() > 0 ? parser.GetToken(0) : nullptr;
    if (!command || command->fRecord.empty() || command->fRecord[0] != kTokenCommand ||
        !IsDeclarationCommand(CommandNumber(*command)))
      continue;
    // The command and the token after it (the parenthesis) are not declared names.
    for (sLONG t = 2; t < parser.GetTokenCount(); ++t) {
      const CToken* token = parser.GetToken(t);
      if (!SameVariable(text, *token, caretLine, *wanted)) continue;
      found.line = i;
      found.text = TokenText(text, *command);
      found.text.AppendCString(" : ").AppendString(TokenText(text, *token));
      VString comment;
      if (TrailingComment(parser, text, comment)) {
        found.text.AppendCString("\r//").AppendString(comment);
        break;
      }
      std::vector<VString> above;
      for (sLONG up = i - 1; up >= 0 && above.size() < kMaxCommentLinesAbove; --up) {
        if (document.GetLineKind(up) != kTokenComment) break;
        above.insert(above.begin(), CommentOfLine(document.GetLine(up).text));
      }
      for (const VString& c : above) found.text.AppendUniChar(u'\r').AppendString(c);
      break;
    }
  }
  return found;
}
