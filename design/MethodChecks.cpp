#include "design/MethodChecks.h"

#include <algorithm>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "language/interpreter/TokenLine.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

// Items of the line-check message list used here.
constexpr sLONG kUnknownCallItem = 9;
constexpr sLONG kNotANumberItem = 10;
constexpr sLONG kOperatorExpectedItem = 13;
constexpr sLONG kIncompleteItem = 14;
constexpr sLONG kOperandExpectedItem = 15;
constexpr sLONG kAssignmentExpectedItem = 16;

// Key numbers of the folding errors.
enum FoldingError : sLONG {
  kIfNotClosed = 1,
  kSecondElse = 2,
  kElseOfOpenIf = 4,
  kElseOutside = 5,
  kEndIfOutside = 6,
  kForNotClosed = 7,
  kEndForOutside = 8,
  kSQLNotClosed = 9,
  kEndSQLOutside = 10,
  kWhileNotClosed = 11,
  kEndWhileOutside = 12,
  kRepeatNotClosed = 13,
  kUntilOutside = 14,
  kCaseNotClosed = 15,
  kEndCaseOutside = 16,
  kBeforeFirstBranch = 17,
  kBranchOutside = 18,
  kBranchAfterElse = 19,
};

VString FoldingErrorText(sLONG key) {
  VString text;
  VString name("foldingErrors");
  name.AppendLong(key);
  GetLocalizedStringOrDefault(text, name, nullptr);
  return text.IsEmpty() ? name : text;
}

VString MessageText(sLONG item, const VString& name = VString()) {
  VString text;
  if (!LookupIndexedString(text, kLineCheckMessageList, item)) text = VString::Printf("(872, %d)", int(item));
  if (!name.IsEmpty()) {
    VString quoted = name;
    for (sLONG at = 0; at + 1 < text.GetLength(); ++at) {
      if (text[at] == u'^' && text[at + 1] == u'0') {
        VString before, after;
        text.GetSubString(1, at, before);
        text.GetSubString(at + 3, text.GetLength() - at - 2, after);
        text = before;
        text.AppendString(quoted).AppendString(after);
        break;
      }
    }
  }
  return text;
}

struct OpenBlock {
  uint8_t kind;   // the opening keyword
  sLONG level;    // the level inside it
  sLONG line;
  bool elseSeen = false;
  sLONG elseLine = -1;
  bool branchOpen = false;
};

bool IsOperandKind(uint8_t kind) {
  switch (kind) {
    case kTokenCommand: case kTokenConstant: case kTokenField: case kTokenProcessVariable: case kTokenMethod:
    case kTokenParameter: case kTokenPluginCommand: case kTokenLocalVariable: case kTokenInterprocessVariable:
    case kTokenNamedConstant:
      return true;
    default:
      return false;
  }
}

bool IsKeywordKind(uint8_t kind) {
  return (kind >= kTokenWhile && kind <= kTokenEndCase) || (kind >= kTokenFor && kind <= kTokenUntil);
}

bool IsCallHead(uint8_t kind) {
  return kind == kTokenCommand || kind == kTokenMethod || kind == kTokenPluginCommand || IsKeywordKind(kind);
}

// One pair of parentheses, braces or character index brackets still open.
struct Frame {
  uint8_t closing;  // the kind that closes it
  bool call;        // a parameter list: parts separated by ";", each may be a lone operator
};

// One part of an expression being walked: what was last seen.
struct Segment {
  bool expectOperand = true;
  bool empty = true;             // nothing seen yet
  bool lastWasOperator = false;  // the part ends with an operator or ":="
  bool loneOperator = false;     // the part is one operator so far (an operator parameter)
  bool signsOnly = true;         // every operator since the last operand is a sign
};

}  // namespace

void CheckBlockStructure(const std::vector<uint8_t>& kinds, std::vector<MethodCheckError>& out) {
  std::vector<std::pair<sLONG, sLONG>> found;  // line, key
  std::vector<OpenBlock> open;
  sLONG level = 0;
  sLONG sqlLine = -1;
  // The innermost open block of a family at the current level.
  auto matching = [&](uint8_t kind) -> OpenBlock* {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->kind == kind) return it->level == level ? &*it : nullptr;
    return nullptr;
  };
  auto close = [&](OpenBlock* block, sLONG drop) {
    open.erase(open.begin() + (block - open.data()));
    level -= drop;
  };
  // What a block left open reports: at its own line, not at the end that closes an outer one.
  auto unclosed = [&](const OpenBlock& b) {
    switch (b.kind) {
      case kTokenIf: found.push_back(b.elseSeen ? std::pair{b.elseLine, sLONG(kElseOfOpenIf)} : std::pair{b.line, sLONG(kIfNotClosed)}); break;
      case kTokenWhile: found.push_back({b.line, kWhileNotClosed}); break;
      case kTokenFor: found.push_back({b.line, kForNotClosed}); break;
      case kTokenRepeat: found.push_back({b.line, kRepeatNotClosed}); break;
      case kTokenCaseOf: found.push_back({b.line, kCaseNotClosed}); break;
      default: break;
    }
  };
  // An end whose block is open further out closes it, and the blocks opened inside it are the
  // ones not closed (a missing End if inside a While is the If's, not the While's); false when no
  // block of its kind is open.
  auto closeOuter = [&](uint8_t kind, sLONG drop) {
    auto it = std::find_if(open.rbegin(), open.rend(), [&](const OpenBlock& b) { return b.kind == kind; });
    if (it == open.rend()) return false;
    const size_t at = size_t(open.rend() - it - 1);
    for (size_t k = at + 1; k < open.size(); ++k) unclosed(open[k]);
    level = open[at].level - drop;
    open.erase(open.begin() + long(at), open.end());
    return true;
  };
  const sLONG count = sLONG(kinds.size());
  for (sLONG i = 0; i < count; ++i) {
    const uint8_t kind = kinds[size_t(i)];
    if (sqlLine >= 0) {
      if (kind == kTokenEndSQL) {
        sqlLine = -1;
        --level;
      }
      continue;
    }
    switch (kind) {
      case kTokenWhile: case kTokenIf: case kTokenFor: case kTokenRepeat:
        open.push_back({kind, ++level, i});
        break;
      case kTokenCaseOf: {
        level += 2;
        open.push_back({kind, level, i});
        // Statements before the first branch are never run.
        for (; i + 1 < count; ++i) {
          const uint8_t next = kinds[size_t(i + 1)];
          if (next == kTokenEndOfLine || next == kTokenElse || next == kTokenCaseBranch || next == kTokenEndCase ||
              next == kTokenComment)
            break;
          found.push_back({i + 1, kBeforeFirstBranch});
        }
        break;
      }
      case kTokenEndWhile:
        if (OpenBlock* b = matching(kTokenWhile)) close(b, 1); else if (!closeOuter(kTokenWhile, 1)) found.push_back({i, kEndWhileOutside});
        break;
      case kTokenEndFor:
        if (OpenBlock* b = matching(kTokenFor)) close(b, 1); else if (!closeOuter(kTokenFor, 1)) found.push_back({i, kEndForOutside});
        break;
      case kTokenUntil:
        if (OpenBlock* b = matching(kTokenRepeat)) close(b, 1); else if (!closeOuter(kTokenRepeat, 1)) found.push_back({i, kUntilOutside});
        break;
      case kTokenEndIf:
        if (OpenBlock* b = matching(kTokenIf)) close(b, 1); else if (!closeOuter(kTokenIf, 1)) found.push_back({i, kEndIfOutside});
        break;
      case kTokenEndCase:
        if (OpenBlock* b = matching(kTokenCaseOf)) close(b, 2); else if (!closeOuter(kTokenCaseOf, 2)) found.push_back({i, kEndCaseOutside});
        break;
      case kTokenElse:
        if (OpenBlock* b = matching(kTokenIf); b || (b = matching(kTokenCaseOf))) {
          if (b->elseSeen) {
            found.push_back({i, kSecondElse});
          } else {
            b->elseSeen = true;
            b->elseLine = i;
            b->branchOpen = false;
          }
        } else {
          found.push_back({i, kElseOutside});
        }
        break;
      case kTokenCaseBranch:
        if (OpenBlock* b = matching(kTokenCaseOf))
          b->elseSeen ? found.push_back({i, kBranchAfterElse}) : void(b->branchOpen = true);
        else
          found.push_back({i, kBranchOutside});
        break;
      case kTokenBeginSQL:
        sqlLine = i;
        ++level;
        break;
      case kTokenEndSQL:
        found.push_back({i, kEndSQLOutside});
        break;
      default:
        break;
    }
  }
  if (sqlLine >= 0) found.push_back({sqlLine, kSQLNotClosed});
  for (const OpenBlock& b : open) unclosed(b);
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, key] : found) out.push_back({line, FoldingErrorText(key)});
}

bool CheckStatementShape(const CParser& parser, VString& message, bool formula) {
  message.Clear();
  const sLONG count = parser.GetTokenCount();
  const TokenTextEncoding encoding = TokenTextEncoding::ForVersion(parser.GetTokenLineVersion());
  std::vector<Frame> frames;
  Segment part;
  bool callHead = false;  // the last token may take a parameter list
  // A statement that starts with a variable, a field or a parameter assigns it.
  sLONG target = -1;
  bool assigned = false;
  auto endOfPart = [&]() {
    // A part that ends on an operator lacks its right operand; a lone operator is a parameter.
    if (part.lastWasOperator && !(part.loneOperator && !frames.empty() && frames.back().call)) {
      message = MessageText(kIncompleteItem);
      return false;
    }
    return true;
  };
  for (sLONG i = 0; i < count; ++i) {
    const std::vector<uint8_t>& token = parser.GetToken(i)->fRecord;
    const uint8_t kind = token[0];
    const bool wasCallHead = callHead;
    callHead = false;
    if (kind == kTokenBeginSQL || kind == kTokenEndSQL || kind == kTokenSQLText) return true;
    if (kind == kTokenComment || kind == kTokenReserved12 || kind == kTokenUnrecognisedText) continue;
    if (IsKeywordKind(kind)) {
      callHead = true;
      continue;
    }
    if (target < 0)
      target = (kind == kTokenProcessVariable || kind == kTokenLocalVariable || kind == kTokenInterprocessVariable ||
                kind == kTokenField || kind == kTokenParameter)
                   ? i
                   : count;
    if (kind == kTokenAssignment) assigned = true;
    if (kind == kTokenProcessVariable) {
      VString name;
      encoding.DecodeCounted(token.data() + 2, name);
      const bool called = i + 1 < count && parser.GetToken(i + 1)->fRecord[0] == kTokenOpenParenthesis;
      if (called || (!name.IsEmpty() && name[0] >= u'0' && name[0] <= u'9')) {
        message = MessageText(called ? kUnknownCallItem : kNotANumberItem, name);
        return false;
      }
    }
    switch (kind) {
      case kTokenOpenParenthesis:
      case kTokenOpenBrace:
      case kTokenOpenIndex:
        if (kind == kTokenOpenParenthesis && !part.expectOperand && !wasCallHead) {
          message = MessageText(kOperatorExpectedItem);
          return false;
        }
        frames.push_back({uint8_t(kind == kTokenOpenParenthesis ? kTokenCloseParenthesis
                                  : kind == kTokenOpenBrace     ? kTokenCloseBrace
                                                                : kTokenCloseIndex),
                          kind == kTokenOpenParenthesis && wasCallHead});
        part = Segment();
        break;
      case kTokenCloseParenthesis:
      case kTokenCloseBrace:
      case kTokenCloseIndex: {
        if (frames.empty() || frames.back().closing != kind) return true;  // the line check reports it
        const bool call = frames.back().call;
        if (!endOfPart()) return false;
        if (!call && part.empty) {
          message = MessageText(kIncompleteItem);
          return false;
        }
        frames.pop_back();
        part = Segment();
        part.expectOperand = false;
        part.empty = false;
        break;
      }
      case kTokenSeparator:
      case kTokenAssignment:
        if (!endOfPart()) return false;
        part = Segment();
        if (kind == kTokenAssignment) part.lastWasOperator = true;
        break;
      case kTokenOperator:
        if (part.expectOperand) {
          // In a parameter list a lone operator is a parameter (">", "*"); elsewhere only the
          // signs "-" and "*" may stand before an operand.
          const bool sign = token[2] == 1 || token[2] == 3;
          if (part.empty && !frames.empty() && frames.back().call) {
            part.loneOperator = true;
            part.signsOnly = sign;
          } else if (!sign || (part.loneOperator && !part.signsOnly)) {
            message = MessageText(kOperandExpectedItem);
            return false;
          }
        } else {
          part.expectOperand = true;
        }
        part.empty = false;
        part.lastWasOperator = true;
        break;
      case kTokenPointer:
        // Before a name it makes a pointer, after a value it reads what the pointer designates.
        part.empty = false;
        part.loneOperator = false;
        break;
      default:
        if (!IsOperandKind(kind)) break;
        if (!part.expectOperand || (part.loneOperator && !part.signsOnly)) {
          message = MessageText(kOperatorExpectedItem);
          return false;
        }
        part.expectOperand = false;
        part.empty = false;
        part.lastWasOperator = false;
        part.loneOperator = false;
        callHead = IsCallHead(kind);
        break;
    }
  }
  if (frames.empty() && part.lastWasOperator) {
    message = MessageText(kIncompleteItem);
    return false;
  }
  if (!formula && target >= 0 && target < count && !assigned) {
    // A lone process variable is most likely a method or command whose name is mistyped.
    const std::vector<uint8_t>& token = parser.GetToken(target)->fRecord;
    VString name;
    if (token[0] == kTokenProcessVariable) encoding.DecodeCounted(token.data() + 2, name);
    message = name.IsEmpty() ? MessageText(kAssignmentExpectedItem) : MessageText(kUnknownCallItem, name);
    return false;
  }
  return true;
}

bool HasOpenTextLiteral(const VString& line) {
  bool inText = false;
  for (sLONG i = 0; i < line.GetLength(); ++i) {
    const UniChar c = line[i];
    if (inText) {
      if (c == u'\\') ++i;
      else if (c == u'"') inText = false;
    } else if (c == u'"') {
      inText = true;
    } else if (c == u'`' || (c == u'/' && i + 1 < line.GetLength() && line[i + 1] == u'/')) {
      return false;
    }
  }
  return inText;
}

bool StatementDoesNotParse(const CParser& parser, const VString& text, VString& message) {
  message.Clear();
  const uint8_t first = parser.GetFirstTokenKind();
  if (first == kTokenBeginSQL || first == kTokenEndSQL || first == kTokenSQLText) return false;
  if (HasOpenTextLiteral(text)) {
    constexpr sLONG kTextLeftOpenItem = 7;  // of the line-check message list
    message = MessageText(kTextLeftOpenItem);
    return true;
  }
  if (parser.CheckBracketsAndKeywords(message)) return true;
  // A word the parser does not know may stand for a value when the line runs (a name resolved
  // then): the shape of what is around it is not judged.
  for (sLONG i = 0; i < parser.GetTokenCount(); ++i)
    if (parser.GetToken(i)->fRecord[0] == kTokenUnrecognisedText) return false;
  return !CheckStatementShape(parser, message);
}

VString StatementCheckMessage(const CParser& parser, const VString& text) {
  VString message;
  if (StatementDoesNotParse(parser, text, message)) return message;
  const uint8_t first = parser.GetFirstTokenKind();
  if (first == kTokenBeginSQL || first == kTokenEndSQL || first == kTokenSQLText) return VString();
  parser.CheckLine(message, 0, nullptr, false);
  return message;
}
