// What the editor asks of the last parse: indentation, the line check, token lookup and the
// continuation marks.
#include <utility>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

bool IsKeywordKind(uint8_t kind) {
  return (kind >= kTokenWhile && kind <= kTokenEndCase) || (kind >= kTokenFor && kind <= kTokenUntil);
}

// Keywords that take no argument.
bool TakesNoArgument(uint8_t kind) {
  return kind == kTokenEndWhile || kind == kTokenElse || kind == kTokenEndIf || kind == kTokenCaseOf ||
         kind == kTokenEndCase || kind == kTokenEndFor || kind == kTokenRepeat;
}

bool IsBlockOpeningKind(uint8_t kind) {
  return kind == kTokenWhile || kind == kTokenIf || kind == kTokenElse || kind == kTokenCaseOf ||
         kind == kTokenCaseBranch || kind == kTokenFor || kind == kTokenRepeat || kind == kTokenBeginSQL;
}

// Indentation change of a line for itself (`self`) or for the lines after it.
sLONG GetKindIndentDelta(uint8_t kind, bool self) {
  switch (kind) {
    case kTokenWhile: case kTokenIf: case kTokenFor: case kTokenRepeat: case kTokenBeginSQL:
      return self ? 0 : 1;
    case kTokenElse: case kTokenCaseBranch:
      return self ? -1 : 1;
    case kTokenCaseOf:
      return self ? 0 : 2;
    case kTokenEndWhile: case kTokenEndIf: case kTokenEndFor: case kTokenUntil: case kTokenEndSQL:
      return self ? -1 : 0;
    case kTokenEndCase:
      return self ? -2 : 0;
    default:
      return 0;
  }
}

// One command call still open during a line check.
struct CCurrentCommand {
  sLONG command;
  sLONG start;
  sLONG openParentheses = 0;
};

// Counts one opening or closing bracket; once more close than opened, the line stays
// unbalanced whatever follows.
void CountClosing(sLONG& opened, sLONG& closed) {
  ++closed;
  if (closed > opened) opened = -99999;
}

}  // namespace

uint8_t CParser::GetFirstTokenKind() const {
  const CToken* first = fTokens.Get(0);
  return first ? first->fRecord[0] : uint8_t(kTokenEndOfLine);
}

bool CParser::OpensBlock() const {
  return fTokens.Count() > 0 && IsBlockOpeningKind(GetFirstTokenKind());
}

sLONG CParser::GetIndentDelta(sLONG which) const {
  if (fTokens.Count() == 0) return 0;
  return GetKindIndentDelta(GetFirstTokenKind(), which == 1);
}

sLONG CParser::FindTokenBefore(sLONG position, bool inclusive) const {
  sLONG found = -1;
  for (sLONG i = 0; i < fTokens.Count(); ++i) {
    const sLONG start = fTokens.Get(i)->fStart;
    if (start < position || (inclusive && start == position))
      found = i;
    else
      break;
  }
  return found;
}

bool CParser::CheckLine(VString& outText, sLONG position, bool* outFlag, bool commandWanted) const {
  outText.Clear();
  VString commandText;
  const sLONG item = FirstLineCheckItem(position, &commandText, true);
  if (item != 0) GetIndexedStringOrRef(kLineCheckMessageList, item, outText);
  if (commandWanted) outText = commandText;
  if (outFlag) *outFlag = commandWanted;
  return !outText.IsEmpty();
}

bool CParser::CheckBracketsAndKeywords(VString& outText) const {
  outText.Clear();
  const sLONG item = FirstLineCheckItem(0, nullptr, false);
  if (item != 0) GetIndexedStringOrRef(kLineCheckMessageList, item, outText);
  return item != 0;
}

sLONG CParser::FirstLineCheckItem(sLONG position, VString* outCommand, bool unknownWords) const {
  sLONG openedParentheses = 0, closedParentheses = 0;
  sLONG openedBraces = 0, closedBraces = 0;
  sLONG openedIndexes = 0, closedIndexes = 0;
  sLONG nonComment = 0;
  bool unrecognised = false, keywordNotAtStart = false, noArgument = false;
  std::vector<CCurrentCommand> calls;

  for (sLONG i = 0; i < fTokens.Count(); ++i) {
    const CToken* token = fTokens.Get(i);
    const uint8_t kind = token->fRecord[0];
    switch (kind) {
      case kTokenCommand:
        calls.push_back({sLONG(uint16_t(token->fRecord[2] | token->fRecord[3] << 8)), token->fStart});
        break;
      case kTokenOpenParenthesis:
        if (!calls.empty()) ++calls.back().openParentheses;
        ++openedParentheses;
        break;
      case kTokenCloseParenthesis:
        if (!calls.empty() && calls.back().openParentheses-- == 1) calls.pop_back();
        CountClosing(openedParentheses, closedParentheses);
        break;
      case kTokenSeparator:
        if (!calls.empty() && calls.back().openParentheses == 0) calls.pop_back();
        break;
      case kTokenAssignment: calls.clear(); break;
      case kTokenOpenBrace: ++openedBraces; break;
      case kTokenCloseBrace: CountClosing(openedBraces, closedBraces); break;
      case kTokenOpenIndex: ++openedIndexes; break;
      case kTokenCloseIndex: CountClosing(openedIndexes, closedIndexes); break;
      case kTokenUnrecognisedText: unrecognised = true; break;
      default: break;
    }
    if (kind != kTokenComment) {
      if (IsKeywordKind(kind)) {
        if (nonComment > 0) keywordNotAtStart = true;
        if (TakesNoArgument(kind)) noArgument = true;
      }
      ++nonComment;
    }
    if (outCommand && position > 0 && token->fEnd >= position && !calls.empty())
      GetLocalizedCommandName(calls.back().command, *outCommand);
  }

  // The first message that applies.
  const std::pair<bool, sLONG> messages[] = {
      {unrecognised && unknownWords, 8},
      {noArgument && nonComment >= 3, 11},
      {keywordNotAtStart, 12},
      {closedParentheses > openedParentheses, 3},
      {openedParentheses > closedParentheses, 4},
      {closedBraces > openedBraces, 1},
      {openedBraces > closedBraces, 2},
      {closedIndexes > openedIndexes, 5},
      {openedIndexes > closedIndexes, 6},
  };
  for (const auto& [applies, message] : messages)
    if (applies) return message;
  return 0;
}

sLONG CParser::MarkLineBreaks(const std::vector<sWORD>& indexes) {
  sLONG repeats = 0;
  sLONG previous = -1;
  for (sWORD index : indexes) {
    CToken* token = fTokens.Get(index);
    if (!token) continue;
    token->fRecord[1] |= 2;
    if (index == previous) ++repeats;
    previous = index;
  }
  fBuilder.Clear();
  for (sLONG i = 0; i < fTokens.Count(); ++i) fBuilder.AppendToken(fTokens.Get(i)->fRecord.data());
  return repeats;
}
