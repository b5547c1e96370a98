#include "language/interpreter/OperandTree.h"

#include <cmath>
#include <charconv>
#include <cstring>

#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/LeanLines.h"
#include "language/interpreter/OperandNumbers.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/ParameterCells.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "runtime/NumberText.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

// Deeper nesting is read from the tokens, whose reader checks the stack at every level.
constexpr int kDeepestNesting = 24;
// The array commands run here where their array is a variable the call has met.
constexpr sLONG kInsertElementsCommand = 227;
constexpr sLONG kSizeOfArrayCommand = 274;
// String of a lone number is made here too.
constexpr sLONG kStringCommand = 10;
constexpr sLONG kSetObjectPropertyCommand = 1220;
constexpr sLONG kObjectPropertyCommand = 1224;
// The most parts `$t:=$t+A+B...` appends where the text is.
constexpr size_t kMostAppendedParts = 8;

bool IsTerminator(uint8_t kind) {
  return kind == kTokenEndOfLine || kind == kTokenSeparator || kind == kTokenCloseParenthesis ||
         kind == kTokenCloseBrace || kind == kTokenCloseIndex;
}

bool IsConditionKind(uint8_t kind) {
  return kind == kTokenIf || kind == kTokenWhile || kind == kTokenUntil || kind == kTokenCaseBranch;
}

// Compiles from the decoded tokens; every method answers false for a shape it does not compile.
class OperandCompiler {
 public:
  explicit OperandCompiler(const DecodedLine& line) : fTokens(line.tokens) {}

  bool Line(OperandLine& out) {
    const DecodedToken& first = fTokens[0];
    if (IsConditionKind(first.kind)) {
      fAt = 1;
      out.shape = OperandLineShape::kCondition;
      return Expression(out.value, kTokenEndOfLine, 0);
    }
    if (IsVariableKind(first.kind)) {
      if (first.slot == kNoDecodedSlot) return false;
      out.slot = first.slot;
      fAt = 1;
      out.shape = OperandLineShape::kAssignVariable;
      if (Peek().kind == kTokenOpenBrace) {
        ++fAt;
        if (!Expression(out.index, kTokenCloseBrace, 0)) return false;
        out.shape = OperandLineShape::kAssignElement;
      }
      return Assignment(out);
    }
    if (first.kind == kTokenParameter) {
      out.parameter = TokenWord(first.token);
      if (out.parameter == -1) return false;
      fAt = 1;
      out.shape = OperandLineShape::kAssignParameter;
      return Assignment(out);
    }
    const bool command = first.kind == kTokenCommand && !IsPointerResultCommand(TokenWord(first.token));
    if (command || first.kind == kTokenMethod) {
      out.shape = command ? OperandLineShape::kCommand : OperandLineShape::kCall;
      OperandTerm& call = out.value.terms.emplace_back();
      if (!Term(call, 0)) return false;
      call.op = kOpMultiply;
      call.negate = false;
      out.value.end = Peek().next;
      return Peek().kind == kTokenEndOfLine;
    }
    return false;
  }

 private:
  const DecodedToken& Peek() const { return fTokens[fAt]; }
  // The end token is last and never passed.
  void Skip() {
    if (fAt + 1 < fTokens.size()) ++fAt;
  }

  bool Assignment(OperandLine& out) {
    if (Peek().kind != kTokenAssignment) return false;
    out.valueStart = Peek().next;
    Skip();
    if (!Expression(out.value, kTokenEndOfLine, 0)) return false;
    const std::vector<OperandTerm>& terms = out.value.terms;
    out.appends = out.shape == OperandLineShape::kAssignVariable && terms.size() > 1 &&
                  terms[0].kind == OperandKind::kVariable && terms[0].slot == out.slot && !terms[0].negate;
    // Texts or variables other than the target, joined by `+`: written over the target's text
    // when it can hold them.
    bool joins = out.shape == OperandLineShape::kAssignVariable && terms.size() > 1;
    for (size_t i = 0; joins && i < terms.size(); ++i) {
      const OperandTerm& term = terms[i];
      joins = !term.negate && term.op == (i == 0 ? kOpMultiply : kOpPlus) &&
              (term.kind == OperandKind::kText || (term.kind == OperandKind::kVariable && term.slot != out.slot));
    }
    out.joinsTexts = joins;
    return true;
  }

  // Left to right as the token reader goes: an operand after an operand multiplies, a leading
  // minus negates, a leading `*` is ignored, an operator left at the end is dropped.
  // Ends at the terminator (or at `other`, which `ended` then tells).
  bool Expression(OperandExpression& out, uint8_t terminator, int depth, uint8_t other = kTokenEndOfLine,
                  uint8_t* ended = nullptr) {
    if (depth > kDeepestNesting) return false;
    uint8_t pending = kOpMultiply;
    bool negate = false;
    bool expectOperand = true;
    for (;;) {
      const DecodedToken& token = Peek();
      if (IsTerminator(token.kind)) {
        if (token.kind != terminator && !(ended && token.kind == other)) return false;
        if (ended) *ended = token.kind;
        out.end = token.next;
        Skip();
        // Operators have no precedence: parentheses that open an expression (a condition's usual
        // form, `($i*2+1)%7`) give what their content followed by the rest gives.
        if (!out.terms.empty() && out.terms[0].kind == OperandKind::kGroup && !out.terms[0].negate &&
            out.terms[0].op == kOpMultiply) {
          std::vector<OperandTerm> flat = std::move(out.terms[0].parts[0].terms);
          for (size_t i = 1; i < out.terms.size(); ++i) flat.push_back(std::move(out.terms[i]));
          out.terms = std::move(flat);
        }
        return !out.terms.empty();
      }
      if (token.kind == kTokenOperator) {
        const uint8_t code = token.token[2];
        if (expectOperand) {
          if (code == kOpMinus) {
            negate = !negate;
          } else if (code != kOpMultiply) {
            return false;
          }
        } else {
          pending = code;
          expectOperand = true;
        }
        Skip();
        continue;
      }
      OperandTerm& term = out.terms.emplace_back();
      term.op = pending;
      term.negate = negate;
      if (!Term(term, depth)) return false;
      pending = kOpMultiply;
      negate = false;
      expectOperand = false;
    }
  }

  bool Term(OperandTerm& term, int depth) {
    const DecodedToken& token = Peek();
    term.token = token.token;
    term.slot = token.slot;
    term.index = 0;
    term.number.type = VT_UNDEFINED;
    term.number.marker = 0;
    switch (token.kind) {
      case kTokenConstant:
        if (!Constant(term, token)) return false;
        Skip();
        break;
      case kTokenNamedConstant:
        term.kind = OperandKind::kNamedConstant;
        Skip();
        break;
      case kTokenParameter:
        term.kind = OperandKind::kParameter;
        term.index = TokenWord(token.token);
        if (term.index == -1) return false;
        Skip();
        break;
      case kTokenProcessVariable:
      case kTokenLocalVariable:
      case kTokenInterprocessVariable:
        if (token.slot == kNoDecodedSlot) return false;
        term.kind = OperandKind::kVariable;
        Skip();
        if (Peek().kind == kTokenOpenBrace) {
          term.kind = OperandKind::kElement;
          Skip();
          if (!Expression(term.parts.emplace_back(), kTokenCloseBrace, depth + 1)) return false;
        }
        break;
      case kTokenOpenParenthesis:
        term.kind = OperandKind::kGroup;
        Skip();
        if (!Expression(term.parts.emplace_back(), kTokenCloseParenthesis, depth + 1)) return false;
        break;
      case kTokenMethod:
        if (token.slot == kNoDecodedSlot) return false;
        term.kind = OperandKind::kMethod;
        Skip();
        if (Peek().kind == kTokenOpenParenthesis) {
          Skip();
          if (Peek().kind == kTokenCloseParenthesis) {
            Skip();
          } else if (!Parameters(term, depth)) {
            return false;
          }
        }
        break;
      case kTokenCommand:
        // Its parameters are read from the tokens as its site's plan says: they are passed over.
        if (token.slot == kNoDecodedSlot) return false;
        term.kind = OperandKind::kCommand;
        term.index = TokenWord(token.token);
        term.call = &token;
        Skip();
        if (Peek().kind == kTokenOpenParenthesis) {
          // Parameters that do not all compile are read from the tokens.
          const size_t open = fAt;
          Skip();
          if (Peek().kind == kTokenCloseParenthesis || !Parameters(term, depth)) {
            term.parts.clear();
            fAt = open;
            if (!PassParentheses()) return false;
          }
        }
        break;
      default:
        return false;
    }
    term.end = fTokens[fAt - 1].next;
    // What may follow an operand and change it (a character or byte index, a dereference) is
    // left to the token reader.
    const uint8_t next = Peek().kind;
    return next != kTokenOpenBrace && next != kTokenOpenIndex && next != kTokenPointer;
  }

  // From an opening parenthesis to just after the one that closes it, within the line.
  bool PassParentheses() {
    int depth = 0;
    do {
      const uint8_t kind = Peek().kind;
      if (kind == kTokenEndOfLine) return false;
      if (kind == kTokenOpenParenthesis) ++depth;
      if (kind == kTokenCloseParenthesis) --depth;
      ++fAt;
    } while (depth > 0);
    return true;
  }

  bool Parameters(OperandTerm& term, int depth) {
    // A parameter ends at a separator (another follows) or at the closing parenthesis.
    uint8_t ended = kTokenSeparator;
    while (ended == kTokenSeparator) {
      OperandExpression& part = term.parts.emplace_back();
      part.start = Peek().position;
      if (!Expression(part, kTokenCloseParenthesis, depth + 1, kTokenSeparator, &ended)) return false;
      part.endsAtSeparator = ended == kTokenSeparator;
    }
    return true;
  }

  static bool Constant(OperandTerm& term, const DecodedToken& token) {
    const uint8_t* bytes = token.token;
    term.kind = OperandKind::kNumber;
    ValueCell& cell = term.number;
    switch (bytes[2]) {
      case kTokenString:
        if (token.slot == kNoDecodedSlot) return false;
        term.kind = OperandKind::kText;
        return true;
      case kTokenReal:
        cell.type = VT_REAL;
        std::memcpy(&cell.u.real, bytes + 4, 8);
        return true;
      case kTokenDate:
        cell.type = VT_DATE;
        std::memcpy(&cell.u.date, bytes + 4, 6);
        return true;
      case kTokenLongint:
      case kTokenTime:
        cell.type = bytes[2] == kTokenLongint ? VT_LONGINT : VT_TIME;
        std::memcpy(&cell.u.longint, bytes + 4, 4);
        return true;
      case kTokenLong8: {
        uint32_t low, high;
        std::memcpy(&low, bytes + 4, 4);
        std::memcpy(&high, bytes + 8, 4);
        cell.type = VT_LONG8;
        cell.u.long8 = sLONG8((uint64_t(high) << 32) | low);
        return true;
      }
      default:
        return false;
    }
  }

  const std::vector<DecodedToken>& fTokens;
  size_t fAt = 0;
};

// --- running -------------------------------------------------------------------------------------

// Where the command's call leaves the reader: after its closing parenthesis.
void PassCommand(calculLink& link, const OperandTerm& term);
// Where the command reads its parameters from: just after its token, as the token reader leaves it.
void ReadAfterCommandToken(calculLink& link, const OperandTerm& term);

// Digits of a whole number as String writes them, at most this many.
constexpr int kMostDigits = 11;

// Marks a part's cell whose text is written in the caller's room: it owns nothing.
constexpr uint8_t kBorrowedDigits = 0xD1;

// Marks a command part's cell that holds its value, evaluated before the call.
constexpr uint8_t kEvaluatedPart = 0xE1;

// Characters of a property name made where it is read (NameInRoom).
constexpr sLONG kNameRoom = 64;

// The digits of `value` from `out` on; their count.
sLONG WriteDigits(sLONG value, nexa::UniChar* out) {
  char ascii[kMostDigits];
  const char* end = std::to_chars(ascii, ascii + kMostDigits, value).ptr;
  for (const char* c = ascii; c != end; ++c) *out++ = nexa::UniChar(*c);
  return sLONG(end - ascii);
}

// The whole number a number cell holds, as String writes it without a format; false for a real
// with a fraction or beyond the 32-bit range.
bool WholeNumberOf(const ValueCell* number, sLONG* whole) {
  if (number->type == VT_LONGINT) {
    *whole = number->u.longint;
    return true;
  }
  const double real = number->u.real;
  if (!(real >= -2147483648.0 && real <= 2147483647.0 && real == double(sLONG(real)))) return false;
  *whole = sLONG(real);
  return true;
}


class OperandRunner {
 public:
  OperandRunner(calculLink& link, IInterpreterContext* context)
      : fLink(link), fContext(context), fState(link.GetState()), fCode(fState->decoded) {}

  void Evaluate(const OperandExpression& expression, ValueCell* result);
  // The operand's value; false when the expression stops without combining it (a method that
  // ended on an error).
  bool Term(const OperandTerm& term, ValueCell* operand);
  // The term's value where it is held, when reading it needs no copy and can raise nothing.
  const ValueCell* Borrow(const OperandTerm& term);
  // The term's value where it is held when it is a plain number; null otherwise.
  const ValueCell* Number(const OperandTerm& term);
  // An index expression read as the token reader reads one (errors 7 and 53); -1 when it failed.
  bool Index(const OperandExpression& expression, sLONG* index);
  sWORD Call(const OperandTerm& term, ValueCell* result);
  void Run(const OperandLine& line, ValueCell* result);
  // `$t:=$t+A+B...` (appendsParts) with $t holding a Unicode text: the parts are evaluated in
  // turn and, when all are texts, appended to $t (true). A part that is no text makes the value
  // the general way from what was evaluated, into `value` with `evaluated` set (false); so does
  // an error, which leaves `value` undefined.
  bool AppendParts(const OperandLine& line, const ReferenceRecord& record, ValueCell* value, bool* evaluated);
  // `value` (taken) into element `element` of the line's target array.
  void StoreElement(const OperandLine& line, nexa::sLONG element, ValueCell* value);
  // The record of the lone variable `expression` names when the call has met it and it holds a
  // one-dimensional array; null otherwise.
  VariableRecord* HeldArray(const OperandExpression& expression);
  // Size of array of such a variable, read where it is held: false, with nothing done, otherwise.
  bool HeldArraySize(const OperandTerm& term, ValueCell* operand);
  // Insert elements (OperandLine::insertsPlainly) into such a variable's array where it is held,
  // its position and count plain numbers: false, with nothing done or raised, when the command
  // must go the general way (which then raises what it raises).
  bool InsertIntoHeldArray(const OperandTerm& term);
  // `+` of the text so far and the text operand (taken) made where one of them alone holds room
  // for both, as the operator would join them; false, with nothing done, otherwise. `constant`:
  // the text so far is the code's constant, never written.
  bool JoinTextsWhereHeld(ValueCell* soFar, bool constant, const OperandTerm& term, ValueCell* operand);
  // String of a lone plain number, its one parameter, as the command writes it: false, with
  // nothing done, for any other call. With a `prefix`, only a whole number's, the prefix's text
  // before its digits (what `+` of the two gives).
  bool NumberAsText(const OperandTerm& term, ValueCell* operand, const TextPayload* prefix = nullptr);
  // The number of String's lone parameter (no format) when it is a plain number read where it
  // is or, `mayCompute`, one operators make of such (`$i%10`), then into `computed`; null for any
  // other term, with nothing done, or when computing raised an error (`raised`).
  const ValueCell* StringNumber(const OperandTerm& term, bool mayCompute, ValueCell* computed, bool* raised);
  // Object property($o;name) and Set object property($o;name;value) of the object a local the
  // call has met holds, its name a text: read and written where the object is (true). False, with
  // nothing done, for any other call; a call whose parts, once evaluated, are not what this takes
  // goes the general way with the values evaluated (true).
  bool HeldObjectCall(const OperandTerm& term, ValueCell* operand);
  // The command called the general way; the first `count` parts already evaluated into
  // `evaluated` (those marked kEvaluatedPart), which it takes or clears.
  void CallCommand(const OperandTerm& term, ValueCell* operand, ValueCell* evaluated = nullptr, size_t count = 0);
  // A name made of a text constant and String of a whole number (`"k"+String($i%10)`) written
  // into `room` (of kNameRoom characters): its length. -1, with nothing evaluated, for another
  // expression; -2 when computing the number raised an error.
  sLONG NameInRoom(const OperandExpression& expression, nexa::UniChar* room);

 private:
  const DecodedVariable& Variable(uint16_t slot) const { return fCode->GetVariable(slot); }

  calculLink& fLink;
  IInterpreterContext* fContext;
  InterpreterState* fState;
  const DecodedCode* fCode;
};

// A command's parameters evaluated from their compiled form, the line reader left after each as
// reading its tokens would leave it.
class CompiledParameters final : public CommandParameterEvaluator {
 public:
  // The first `count` parts of `evaluated` marked kEvaluatedPart are their parts' values already:
  // each is handed over, once, instead of evaluating the part again.
  CompiledParameters(OperandRunner& runner, const OperandTerm& term, ValueCell* evaluated = nullptr,
                     size_t count = 0)
      : fRunner(runner), fTerm(term), fEvaluated(evaluated), fCount(count) {}
  bool Evaluate(sWORD start, ValueCell* out, calculLink& link) override {
    for (size_t i = 0; i < fTerm.parts.size(); ++i) {
      const OperandExpression& part = fTerm.parts[i];
      if (part.start != start) continue;
      if (i < fCount && fEvaluated[i].marker == kEvaluatedPart) {
        CopyValueCellRaw(&fEvaluated[i], out);
        fEvaluated[i].type = VT_UNDEFINED;
        fEvaluated[i].marker = 0;
      } else {
        fRunner.Evaluate(part, out);
      }
      link.fPosition = part.end;
      link.fEndedAtSeparator = part.endsAtSeparator;
      link.fEndedAtParenthesis = !part.endsAtSeparator;
      link.fLastRead = nullptr;
      return true;
    }
    return false;
  }

 private:
  OperandRunner& fRunner;
  const OperandTerm& fTerm;
  ValueCell* fEvaluated;
  size_t fCount;
};

// The kinds of operand that may be a plain number as they are held.
inline bool IsNumberKind(OperandKind kind) {
  return kind == OperandKind::kNumber || kind == OperandKind::kVariable || kind == OperandKind::kParameter;
}

// Asked for every operand: kept inline wherever it is asked.
[[gnu::always_inline]] inline const ValueCell* OperandRunner::Number(const OperandTerm& term) {
  switch (term.kind) {
    case OperandKind::kNumber:
      return PlainNumber(&term.number);
    case OperandKind::kVariable: {
      VQzVariables* table;
      Handle record = FindSlotVariable(fState, fContext, term.slot, &table);
      return record ? PlainNumber(&SlotRecord(record)->value) : nullptr;
    }
    case OperandKind::kParameter: {
      const sLONG number = term.index;
      if (number < 0 || number > fLink.fParameterCount || !fLink.fParameters) return nullptr;
      return PlainNumber(&fLink.fParameters[number]);
    }
    default:
      return nullptr;
  }
}

void OperandRunner::Evaluate(const OperandExpression& expression, ValueCell* result) {
  result->type = VT_UNDEFINED;
  // Two plain numbers under one operator (`$1<2`, `$i-1`), the most frequent expression, are
  // combined at once; what this cannot combine goes the general way below.
  if (expression.terms.size() == 2 && IsNumberKind(expression.terms[1].kind) && !IsLanguageErrorPending()) {
    const OperandTerm& left = expression.terms[0];
    const OperandTerm& right = expression.terms[1];
    const ValueCell* a = left.negate || left.op != kOpMultiply ? nullptr : Number(left);
    // So is an array's size read where the array is held (`Size of array($a)+1`).
    ValueCell size;
    if (!a && left.kind == OperandKind::kCommand && !left.negate && left.op == kOpMultiply &&
        HeldArraySize(left, &size))
      a = &size;
    const ValueCell* b = a ? Number(right) : nullptr;
    if (b) {
      result->type = a->type;
      if (a->type == VT_REAL) {
        result->u.real = a->u.real;
      } else {
        result->u.longint = a->u.longint;
      }
      if (CombineRealsHere(result, b, right.op, right.negate, fContext)) {
        fLink.fAfterLast = expression.end;
        return;
      }
      result->type = VT_UNDEFINED;
    }
  }
  bool first = true;
  // A leading text constant is combined where the code holds it (`"e"+String($i)`): the value so
  // far is then the constant's cell, not a reference of its own, until the next operand joins it.
  bool constantSoFar = false;
  auto releaseSoFar = [&]() {
    if (constantSoFar) {
      result->type = VT_UNDEFINED;
      constantSoFar = false;
    } else {
      ClearValueCell(result);
    }
  };
  for (const OperandTerm& term : expression.terms) {
    if (first && term.kind == OperandKind::kText && fState->unicode && !term.negate && term.op == kOpMultiply &&
        expression.terms.size() > 1) {
      CopyValueCellRaw(&fCode->GetStringConstant(term.slot), result);
      constantSoFar = true;
      first = false;
      fLink.fAfterLast = term.end;
      continue;
    }
    // The leading constant and a whole number's String (`"e"+String($i)`) are made as one text.
    if (constantSoFar && term.kind == OperandKind::kCommand && term.op == kOpPlus && !term.negate) {
      ValueCell joined;
      if (NumberAsText(term, &joined, &result->u.unitext)) {
        CopyValueCellRaw(&joined, result);
        constantSoFar = false;
        continue;
      }
    }
    // Numbers, the most frequent operands, are read where they are and combined in place.
    if (const ValueCell* number = Number(term)) {
      if (first) {
        if (!term.negate && term.op == kOpMultiply) {
          result->type = number->type;
          if (number->type == VT_REAL) {
            result->u.real = number->u.real;
          } else {
            result->u.longint = number->u.longint;
          }
          fLink.fAfterLast = term.end;
          first = false;
          continue;
        }
      } else {
        if (CombineRealsHere(result, number, term.op, term.negate, fContext)) {
          fLink.fAfterLast = term.end;
          continue;
        }
        sWORD err;
        if (CombineNumbersInPlace(result, number, term.op, term.negate, fContext, &err)) {
          fLink.fAfterLast = term.end;
          if (err != 0) {
            RaiseExpressionError(fLink, err);
            if (IsLanguageErrorPending()) break;
          }
          continue;
        }
      }
    }
    // A constant or a variable combined with the value so far is only read: it is not copied.
    if (const ValueCell* borrowed = first || term.negate ? nullptr : Borrow(term)) {
      fLink.fAfterLast = term.end;
      ValueCell combined;
      sWORD err = ApplyOperator(result, const_cast<ValueCell*>(borrowed), term.op, false, &combined, fContext);
      releaseSoFar();
      CopyValueCellRaw(&combined, result);
      if (err != 0) {
        ClearValueCell(result);
        RaiseExpressionError(fLink, err);
      }
      if (IsLanguageErrorPending()) break;
      continue;
    }
    ValueCell operand;
    operand.type = VT_UNDEFINED;
    // An operand that failed has raised its error: nothing more is raised about its value.
    if (!Term(term, &operand) || IsLanguageErrorPending()) {
      // A lone call that failed but answered its result anyway: the line's assignment takes it.
      if (first && expression.terms.size() == 1 && term.kind == OperandKind::kCommand && !term.negate &&
          IsCommandResultKeptOnError() && operand.type != VT_UNDEFINED) {
        CopyValueCellRaw(&operand, result);
        return;
      }
      ClearValueCell(&operand);
      break;
    }
    fLink.fAfterLast = term.end;
    sWORD err;
    if (!first && CombineRealsHere(result, &operand, term.op, term.negate, fContext)) {
      // Numbers hold nothing to let go of.
    } else if (!first && CombineNumbersInPlace(result, &operand, term.op, term.negate, fContext, &err)) {
      if (err != 0) RaiseExpressionError(fLink, err);
    } else if (first && !term.negate && term.op == kOpMultiply) {
      // The first operand is the value so far as it stands: it moves in.
      CopyValueCellRaw(&operand, result);
    } else if (!first && JoinTextsWhereHeld(result, constantSoFar, term, &operand)) {
      constantSoFar = false;
    } else {
      ValueCell combined;
      sWORD err = first && term.op == kOpMultiply ? StartWithOperand(&operand, term.negate, &combined)
                                                  : ApplyOperator(result, &operand, term.op, term.negate, &combined, fContext);
      releaseSoFar();
      ClearValueCell(&operand);
      CopyValueCellRaw(&combined, result);
      if (err != 0) {
        ClearValueCell(result);
        RaiseExpressionError(fLink, err);
      }
    }
    first = false;
    if (IsLanguageErrorPending()) break;
  }
  if (IsLanguageErrorPending()) {
    releaseSoFar();
    result->type = VT_UNDEFINED;
    return;
  }
  // The constant alone (what follows it stopped the expression): the value takes its reference.
  if (constantSoFar) RetainTextPayload(&result->u.unitext, &fCode->GetStringConstant(expression.terms[0].slot).u.unitext);
  fLink.fAfterLast = expression.end;
}

bool OperandRunner::AppendParts(const OperandLine& line, const ReferenceRecord& record, ValueCell* value,
                                bool* evaluated) {
  const std::vector<OperandTerm>& terms = line.value.terms;
  value->type = VT_UNDEFINED;
  *evaluated = true;
  ValueCell cells[kMostAppendedParts];
  size_t count = 0;
  sLONG8 added = 0;
  bool texts = true;
  auto release = [&cells, &count]() {
    for (size_t k = 0; k < count; ++k)
      if (cells[k].marker != kBorrowedDigits) ClearValueCell(&cells[k]);
  };
  // String of a whole number is written into room of its own here and appended from there: no
  // text is made for it. Such a part is only borrowed (its cell owns nothing).
  nexa::UniChar digitRoom[kMostAppendedParts][kMostDigits];
  for (size_t i = 1; i < terms.size(); ++i) {
    ValueCell& cell = cells[count];
    cell.type = VT_UNDEFINED;
    cell.marker = 0;
    bool ok = true;
    ValueCell computed;
    bool raised = false;
    const ValueCell* number =
        terms[i].negate || terms[i].op != kOpPlus ? nullptr : StringNumber(terms[i], true, &computed, &raised);
    sLONG whole;
    if (number && WholeNumberOf(number, &whole)) {
      nexa::UniChar* room = digitRoom[count];
      const sLONG length = WriteDigits(whole, room);
      cell.type = VT_UNITEXT;
      cell.u.unitext = TextPayload{length, room, length, 0};
      cell.marker = kBorrowedDigits;
      PassCommand(fLink, terms[i]);
    } else {
      ok = !raised && Term(terms[i], &cell);
    }
    ++count;
    if (!ok || IsLanguageErrorPending()) {
      release();
      return false;
    }
    fLink.fAfterLast = terms[i].end;
    if (cell.type != VT_UNITEXT) {
      texts = false;
      break;
    }
    added += cell.u.unitext.length;
  }
  VQzVariables* table;
  Handle target = FindSlotVariable(fState, fContext, line.slot, &table);
  if (texts && target && SlotRecord(target)->value.type == VT_UNITEXT) {
    const TextPayload* parts[kMostAppendedParts];
    for (size_t k = 0; k < count; ++k) parts[k] = &cells[k].u.unitext;
    if (added > 0) AppendTextsToVariable(fLink, record, target, parts, int(count), added, line.value.end);
    release();
    fLink.fPosition = fLink.fAfterLast = line.value.end;
    return true;
  }
  // As the general way combines them: the variable's value, then each part in turn.
  if (!target || !CopyValueCell(&SlotRecord(target)->value, value)) value->type = VT_UNDEFINED;
  size_t used = 0;
  for (size_t i = 1; i < terms.size(); ++i) {
    ValueCell operand;
    operand.type = VT_UNDEFINED;
    if (used < count) {
      if (cells[used].marker == kBorrowedDigits) {
        // Its own text now: the operator lets go of what it is given.
        const TextPayload none{0, nullptr, 0, 0};
        operand.type = VT_UNITEXT;
        operand.marker = 0;
        if (!JoinTextPayloads(&none, &cells[used].u.unitext, &operand.u.unitext)) operand.type = VT_UNDEFINED;
      } else {
        CopyValueCellRaw(&cells[used], &operand);
      }
      cells[used++].type = VT_UNDEFINED;
    } else if (!Term(terms[i], &operand) || IsLanguageErrorPending()) {
      ClearValueCell(&operand);
      break;
    }
    fLink.fAfterLast = terms[i].end;
    ValueCell combined;
    sWORD err = ApplyOperator(value, &operand, terms[i].op, terms[i].negate, &combined, fContext);
    ClearValueCell(value);
    ClearValueCell(&operand);
    CopyValueCellRaw(&combined, value);
    if (err != 0) {
      ClearValueCell(value);
      RaiseExpressionError(fLink, err);
    }
    if (IsLanguageErrorPending()) break;
  }
  release();
  if (IsLanguageErrorPending()) {
    ClearValueCell(value);
    value->type = VT_UNDEFINED;
    return false;
  }
  fLink.fAfterLast = line.value.end;
  return false;
}

const ValueCell* OperandRunner::Borrow(const OperandTerm& term) {
  switch (term.kind) {
    case OperandKind::kNumber:
      return &term.number;
    case OperandKind::kText:
      return fState->unicode ? &fCode->GetStringConstant(term.slot) : nullptr;
    case OperandKind::kVariable: {
      VQzVariables* table;
      Handle record = FindSlotVariable(fState, fContext, term.slot, &table);
      if (!record) return nullptr;
      const ValueCell* value = &SlotRecord(record)->value;
      return IsReadAsHeld(value->type) ? value : nullptr;
    }
    default:
      return nullptr;
  }
}

bool OperandRunner::Index(const OperandExpression& expression, sLONG* index) {
  // A lone whole number (a counter, a constant) is the index as it is held; -1 and any other
  // value go the reader's way, which raises what they raise.
  if (expression.terms.size() == 1 && !IsLanguageErrorPending()) {
    const OperandTerm& term = expression.terms[0];
    const ValueCell* number = term.negate || term.op != kOpMultiply ? nullptr : Number(term);
    if (number) {
      const sLONG n = WholeIndexOf(number);
      if (n != -1) {
        fLink.fAfterLast = expression.end;
        *index = n;
        return true;
      }
    }
    // The last element (`$a{Size of array($a)}`): the size read where the array is held.
    ValueCell size;
    if (!term.negate && term.op == kOpMultiply && term.kind == OperandKind::kCommand && HeldArraySize(term, &size)) {
      fLink.fAfterLast = expression.end;
      *index = size.u.longint;
      return true;
    }
  }
  ValueCell value;
  Evaluate(expression, &value);
  return TakeIndexValue(fLink, &value, index);
}

sWORD OperandRunner::Call(const OperandTerm& term, ValueCell* result) {
  // A call of a few parameters lays its cells out here: only the cells it reaches are made.
  constexpr size_t kInlineCells = 4;
  if (term.parts.size() < kInlineCells) {
    alignas(ValueCell) unsigned char storage[kInlineCells * sizeof(ValueCell)];
    ValueCell* cells = reinterpret_cast<ValueCell*>(storage);
    cells[0].type = VT_UNDEFINED;
    cells[0].marker = 0;
    sLONG count = 0;
    for (const OperandExpression& parameter : term.parts) {
      ValueCell& cell = cells[++count];
      cell.marker = 0;
      Evaluate(parameter, &cell);
      cell.marker = 0;
      if (IsLanguageErrorPending()) break;
    }
    return CallMethodWithCells(fLink, fCode->GetMethodName(term.slot), count, cells, result,
                               &fCode->GetMethodSite(term.slot));
  }
  ParameterCells cells;
  sLONG count = 0;
  for (const OperandExpression& parameter : term.parts) {
    ValueCell& cell = cells.At(++count);
    Evaluate(parameter, &cell);
    cell.marker = 0;
    if (IsLanguageErrorPending()) break;
  }
  return CallMethodWithCells(fLink, fCode->GetMethodName(term.slot), count, cells, result,
                             &fCode->GetMethodSite(term.slot));
}

bool OperandRunner::Term(const OperandTerm& term, ValueCell* operand) {
  operand->type = VT_UNDEFINED;
  switch (term.kind) {
    case OperandKind::kNumber:
      CopyValueCellRaw(&term.number, operand);
      return true;
    case OperandKind::kText:
      if (fState->unicode) {
        operand->type = VT_UNITEXT;
        RetainTextPayload(&operand->u.unitext, &fCode->GetStringConstant(term.slot).u.unitext);
      } else {
        fLink.fLastRead = nullptr;
        ConstantTokenToCell(fLink, term.token, operand);
      }
      return true;
    case OperandKind::kNamedConstant:
      NamedConstantToCell(term.token, operand);
      return true;
    case OperandKind::kParameter: {
      const sLONG number = term.index;
      if (number < 0 || number > fLink.fParameterCount || !fLink.fParameters) return true;
      const ValueCell* cell = &fLink.fParameters[number];
      if (IsArrayValueType(cell->type)) {
        operand->type = VT_REAL;
        operand->u.real = GetArraySelectedElement(cell);
      } else if (!CopyValueCell(cell, operand)) {
        operand->type = VT_UNDEFINED;
      }
      return true;
    }
    case OperandKind::kVariable: {
      VQzVariables* table;
      if (Handle record = FindSlotVariable(fState, fContext, term.slot, &table)) {
        DetachValue(&SlotRecord(record)->value, operand);
      } else {
        const DecodedVariable& variable = Variable(term.slot);
        ReadVariableValue(fLink, operand, variable.name, variable.scope, 0, -1, -1);
      }
      return true;
    }
    case OperandKind::kElement: {
      sLONG element;
      if (!Index(term.parts[0], &element)) return true;
      const DecodedVariable& variable = Variable(term.slot);
      VQzVariables* table;
      ValueCell container;
      bool exists;
      if (Handle record = FindSlotVariable(fState, fContext, term.slot, &table)) {
        // An element of a number array is read where it is: it holds nothing to detach.
        const ValueCell* held = &SlotRecord(record)->value;
        if (held->type == VT_ARRAY_REAL || held->type == VT_ARRAY_LONGINT) {
          bool owned = false;
          if (GetArrayElementCell(held, element, -1, operand, &owned, false) != 0) {
            operand->type = VT_UNDEFINED;
            RaiseExpressionError(fLink, kLangErrOutOfRange);
          }
          return true;
        }
        CopyValueCellRaw(held, &container);
        exists = true;
      } else {
        exists = fContext->GetVariable(variable.scope, variable.name, 0, &container, nullptr);
      }
      if (!exists || !(IsArrayValueType(container.type) || container.type == VT_BLOB)) {
        RaiseExpressionError(fLink, kLangErrNotArray);
        return true;
      }
      ReadElementValue(fLink, &container, element, -1, operand);
      return true;
    }
    case OperandKind::kGroup:
      Evaluate(term.parts[0], operand);
      return true;
    case OperandKind::kMethod: {
      sWORD code = Call(term, operand);
      SetPendingLanguageErrorCode(code);
      // A method that stopped on an error gives no value: the expression stops with it.
      return code == 0;
    }
    case OperandKind::kCommand: {
      if (HeldArraySize(term, operand) || NumberAsText(term, operand) || HeldObjectCall(term, operand))
        return !IsLanguageErrorPending();
      CallCommand(term, operand);
      return !IsLanguageErrorPending();
    }
  }
  return true;
}

void OperandRunner::Run(const OperandLine& line, ValueCell* result) {
  switch (line.shape) {
    case OperandLineShape::kCondition:
      Evaluate(line.value, result);
      return;
    case OperandLineShape::kCall: {
      ValueCell value;
      value.type = VT_UNDEFINED;
      SetPendingLanguageErrorCode(Call(line.value.terms[0], &value));
      ClearValueCell(&value);
      return;
    }
    case OperandLineShape::kCommand: {
      if (line.insertsPlainly && InsertIntoHeldArray(line.value.terms[0])) return;
      ValueCell value;
      Term(line.value.terms[0], &value);
      ClearValueCell(&value);
      return;
    }
    case OperandLineShape::kAssignParameter: {
      ValueCell value;
      Evaluate(line.value, &value);
      if (IsLanguageErrorPending()) {
        ClearValueCell(&value);
        return;
      }
      StoreIntoParameter(fLink, line.parameter, -1, &value);
      return;
    }
    case OperandLineShape::kAssignVariable: {
      const DecodedVariable& variable = Variable(line.slot);
      fLink.fPosition = line.valueStart;
      // Only a text the variable already holds can grow where it is: any other value goes the
      // general way without the reference record being made.
      VQzVariables* held;
      Handle target = line.appends ? FindSlotVariable(fState, fContext, line.slot, &held) : nullptr;
      ValueCell value;
      bool evaluated = false;
      if (target && SlotRecord(target)->value.type == VT_UNITEXT) {
        ReferenceRecord record;
        record.kind = kReferenceVariable;
        std::memcpy(record.name, variable.name, sizeof record.name);
        record.scope = variable.scope;
        record.slot = line.slot;
        if (AppendTextInPlace(fLink, record)) return;
        if (line.appendsParts && fState->unicode && AppendParts(line, record, &value, &evaluated)) return;
      }
      if (line.joinsTexts && JoinTextsInPlace(*fState, fContext, line, &fLink.fAfterLast)) return;
      if (!evaluated) Evaluate(line.value, &value);
      if (IsLanguageErrorPending()) {
        if (TakeCommandResultKeptOnError() && value.type != VT_UNDEFINED)
          AssignVariable(&value, 0, fLink, variable.scope, variable.name, line.slot);
        else
          ClearValueCell(&value);
        return;
      }
      // A number replacing a number of its kind in a variable the call has met is written where
      // it is: no conversion can apply and nothing is held.
      // So is a Unicode text replacing one: it is handed over.
      if (value.type == VT_REAL || value.type == VT_LONGINT || value.type == VT_BOOLEAN || value.type == VT_UNITEXT) {
        VQzVariables* table;
        Handle record = FindSlotVariable(fState, fContext, line.slot, &table);
        if (record && SlotRecord(record)->value.type == value.type && value.type == VT_REAL) {
          // As the table would write it: a changed value moves the variable's stamp.
          VariableRecord* held = SlotRecord(record);
          if (held->value.u.real != value.u.real) ++held->stamp;
          held->value.u.real = value.u.real;
          held->value.marker = 0;
          return;
        }
        if (record && SlotRecord(record)->value.type == value.type &&
            (value.type != VT_UNITEXT || !(SlotRecord(record)->flags & kVariableDeclaredBit))) {
          table->SetRecordValue(record, &value, kSetVariableTake);
          ClearValueCell(&value);
          return;
        }
      }
      AssignVariable(&value, 0, fLink, variable.scope, variable.name, line.slot);
      return;
    }
    case OperandLineShape::kAssignElement: {
      sLONG element;
      if (!Index(line.index, &element)) return;
      ValueCell value;
      Evaluate(line.value, &value);
      if (IsLanguageErrorPending()) {
        ClearValueCell(&value);
        return;
      }
      StoreElement(line, element, &value);
      return;
    }
  }
}

bool OperandRunner::JoinTextsWhereHeld(ValueCell* soFar, bool constant, const OperandTerm& term, ValueCell* operand) {
  if (term.op != kOpPlus || term.negate || !fState->unicode || soFar->type != VT_UNITEXT || operand->type != VT_UNITEXT)
    return false;
  if (JoinIntoOwnText(&operand->u.unitext, &soFar->u.unitext, true)) {
    if (!constant) ClearValueCell(soFar);
    CopyValueCellRaw(operand, soFar);
    return true;
  }
  if (constant || !JoinIntoOwnText(&soFar->u.unitext, &operand->u.unitext, false)) return false;
  ClearValueCell(operand);
  return true;
}

VariableRecord* OperandRunner::HeldArray(const OperandExpression& expression) {
  if (expression.terms.size() != 1) return nullptr;
  const OperandTerm& term = expression.terms[0];
  if (term.kind != OperandKind::kVariable || term.negate || term.op != kOpMultiply) return nullptr;
  VQzVariables* table;
  Handle record = FindSlotVariable(fState, fContext, term.slot, &table);
  if (!record) return nullptr;
  VariableRecord* held = SlotRecord(record);
  return IsArrayValueType(held->value.type) && held->value.type != VT_ARRAY_2D ? held : nullptr;
}

// Where the command's call leaves the reader: after its closing parenthesis.
void PassCommand(calculLink& link, const OperandTerm& term) {
  link.fPosition = term.end;
  link.fAfterLast = term.end;
  link.fEndedAtSeparator = false;
  link.fEndedAtParenthesis = false;
  link.fLastRead = nullptr;
}

void ReadAfterCommandToken(calculLink& link, const OperandTerm& term) {
  link.fPosition = term.call->next;
  link.fAfterLast = term.call->next;
  link.fLastRead = term.call;
}

bool OperandRunner::HeldArraySize(const OperandTerm& term, ValueCell* operand) {
  if (term.index != kSizeOfArrayCommand || term.parts.size() != 1 || IsLanguageErrorPending()) return false;
  const VariableRecord* held = HeldArray(term.parts[0]);
  if (!held) return false;
  operand->type = VT_LONGINT;
  operand->u.longint = GetArrayValueCount(&held->value);
  PassCommand(fLink, term);
  return true;
}

bool ReadsWithoutEffect(const OperandExpression& expression);

const ValueCell* OperandRunner::StringNumber(const OperandTerm& term, bool mayCompute, ValueCell* computed,
                                             bool* raised) {
  *raised = false;
  if (term.kind != OperandKind::kCommand || term.index != kStringCommand || term.parts.size() != 1 ||
      term.parts[0].terms.empty() || IsLanguageErrorPending())
    return nullptr;
  const OperandExpression& parameter = term.parts[0];
  const OperandTerm& part = parameter.terms[0];
  if (parameter.terms.size() == 1 && !part.negate && part.op == kOpMultiply)
    if (const ValueCell* number = Number(part)) return number;
  // A lone operand is given to the command as itself (an array is no number there): only what
  // operators make of operands is computed.
  if (!mayCompute || parameter.terms.size() < 2 || !ReadsWithoutEffect(parameter)) return nullptr;
  // Evaluated here as the command's parameter would be, the reader where the call would have it,
  // so that an error it raises is the call's. Anything but a number goes the general way, which
  // reads it again: reading it changed nothing.
  ReadAfterCommandToken(fLink, term);
  Evaluate(parameter, computed);
  if (IsLanguageErrorPending()) {
    ClearValueCell(computed);
    *raised = true;
    return nullptr;
  }
  if (computed->type == VT_REAL || computed->type == VT_LONGINT) return computed;
  ClearValueCell(computed);
  return nullptr;
}

bool OperandRunner::NumberAsText(const OperandTerm& term, ValueCell* operand, const TextPayload* prefix) {
  // With a prefix the expression goes on after an error: only a number read where it is, which
  // raises nothing, is taken.
  ValueCell computed;
  bool raised;
  const ValueCell* number = StringNumber(term, !prefix, &computed, &raised);
  if (raised) return true;
  if (!number) return false;
  // A whole number's digits, as the command writes them, straight into the text.
  sLONG digits = 0;
  const bool whole = WholeNumberOf(number, &digits);
  if (!whole) {
    if (prefix) return false;
    nexa::VString text;
    RealToString(number->u.real, text, false);
    StringToTextCell(text, operand);
  }
  if (whole) {
    if (!WholeNumberTextPayload(digits, &operand->u.unitext, prefix)) return false;
    operand->type = VT_UNITEXT;
  }
  PassCommand(fLink, term);
  return true;
}

void OperandRunner::CallCommand(const OperandTerm& term, ValueCell* operand, ValueCell* evaluated, size_t count) {
  ReadAfterCommandToken(fLink, term);
  CompiledParameters parameters(*this, term, evaluated, count);
  CallLanguageCommand(term.index, operand, fLink.GetBlock(), fLink, term.parts.empty() ? nullptr : &parameters);
  for (size_t i = 0; i < count; ++i) {
    if (evaluated[i].marker == kEvaluatedPart) ClearValueCell(&evaluated[i]);
    evaluated[i].marker = 0;
  }
}

// The record of the local `expression` names alone, when the call has met it.
VariableRecord* LocalRecord(InterpreterState* state, IInterpreterContext* context, const DecodedCode* code,
                            const OperandExpression& expression) {
  if (expression.terms.size() != 1) return nullptr;
  const OperandTerm& term = expression.terms[0];
  if (term.kind != OperandKind::kVariable || term.negate || term.op != kOpMultiply ||
      code->GetVariable(term.slot).scope != 0)
    return nullptr;
  VQzVariables* table;
  Handle record = FindSlotVariable(state, context, term.slot, &table);
  return record ? SlotRecord(record) : nullptr;
}

// The record of that local when it holds an object.
VariableRecord* HeldObject(InterpreterState* state, IInterpreterContext* context, const DecodedCode* code,
                           const OperandExpression& expression) {
  VariableRecord* held = LocalRecord(state, context, code, expression);
  return held && held->value.type == VT_OBJECT && held->value.u.object ? held : nullptr;
}

// The text that local holds, when it holds a text of at least one character.
const TextPayload* HeldText(InterpreterState* state, IInterpreterContext* context, const DecodedCode* code,
                            const OperandExpression& expression) {
  const VariableRecord* held = LocalRecord(state, context, code, expression);
  return held && held->value.type == VT_UNITEXT && held->value.u.unitext.length > 0 ? &held->value.u.unitext
                                                                                      : nullptr;
}

// Kinds of value a property takes as they are: JSON's string, number and true or false.
bool IsPlainPropertyKind(uint8_t type) {
  return type == VT_UNITEXT || type == VT_REAL || type == VT_LONGINT || type == VT_BOOLEAN;
}

bool OperandRunner::HeldObjectCall(const OperandTerm& term, ValueCell* operand) {
  const bool reads = term.index == kObjectPropertyCommand && term.parts.size() == 2;
  const bool writes = term.index == kSetObjectPropertyCommand && term.parts.size() == 3;
  if ((!reads && !writes) || !fState->unicode || IsLanguageErrorPending() ||
      !HeldObject(fState, fContext, fCode, term.parts[0]))
    return false;
  // A lone variable, parameter or element as the name or the value is given to the command as
  // itself (an array gives its elements): only its value as it is held is taken here.
  for (size_t i = 1; i < term.parts.size(); ++i) {
    if (term.parts[i].terms.size() != 1) continue;
    const OperandTerm& part = term.parts[i].terms[0];
    if (part.kind == OperandKind::kParameter || part.kind == OperandKind::kElement) return false;
    if (part.kind == OperandKind::kVariable) {
      VQzVariables* table;
      Handle record = FindSlotVariable(fState, fContext, part.slot, &table);
      if (!record || !IsPlainPropertyKind(SlotRecord(record)->value.type)) return false;
    }
  }
  // The parts evaluated as the call would evaluate them, the reader where the call has it.
  ReadAfterCommandToken(fLink, term);
  ValueCell evaluated[3];
  const size_t count = writes ? 3 : 2;
  for (size_t i = 0; i < count; ++i) {
    evaluated[i].type = VT_UNDEFINED;
    evaluated[i].marker = 0;
  }
  auto release = [&evaluated, count]() {
    for (size_t i = 1; i < count; ++i) ClearValueCell(&evaluated[i]);
  };
  // The name, when it is made of a constant and a number, is made here: no text is made for it.
  nexa::UniChar room[kNameRoom];
  sLONG roomLength = NameInRoom(term.parts[1], room);
  if (roomLength == -2) return true;
  // A read names its property by a local's text as the local holds it: nothing runs after it
  // that could change the local, so no copy of the text is made.
  const TextPayload* heldName = reads && roomLength < 0 ? HeldText(fState, fContext, fCode, term.parts[1]) : nullptr;
  for (size_t i = roomLength >= 0 || heldName ? 2 : 1; i < count; ++i) {
    Evaluate(term.parts[i], &evaluated[i]);
    evaluated[i].marker = kEvaluatedPart;
    if (IsLanguageErrorPending()) {
      release();
      return true;
    }
  }
  std::u16string_view name;
  if (roomLength >= 0) {
    name = std::u16string_view(room, size_t(roomLength));
  } else if (heldName) {
    name = std::u16string_view(heldName->buffer, size_t(heldName->length));
  } else if (evaluated[1].type == VT_UNITEXT && evaluated[1].u.unitext.length > 0) {
    name = std::u16string_view(evaluated[1].u.unitext.buffer, size_t(evaluated[1].u.unitext.length));
  }
  // What the parts ran may have changed the variable: it is found again.
  VariableRecord* held = HeldObject(fState, fContext, fCode, term.parts[0]);
  bool done = false;
  if (held && (roomLength >= 0 || heldName || evaluated[1].type == VT_UNITEXT)) {
    nexa::VJSONObject* object = held->value.u.object;
    if (reads) {
      const nexa::VJSONValue* value = object->FindProperty(name);
      bool taken = false;
      done = value && (value->IsString() || value->IsNumber() || value->IsBool()) &&
             JSONValueToValueCell(*value, operand, false, &taken) == 0;
    } else if (SetPlainProperty(object, name, &evaluated[2])) {
      // As the command tells the variable its value changed.
      ++held->stamp;
      done = true;
    }
  }
  if (done) {
    release();
    PassCommand(fLink, term);
    return true;
  }
  if (heldName) {
    // The general way takes the local's value as its part.
    Evaluate(term.parts[1], &evaluated[1]);
    evaluated[1].marker = kEvaluatedPart;
  } else if (roomLength >= 0) {
    // The name made here is the part's value the general way: its own text now.
    const TextPayload made{roomLength, room, roomLength, 0};
    const TextPayload none{0, nullptr, 0, 0};
    evaluated[1].type = VT_UNITEXT;
    evaluated[1].marker = kEvaluatedPart;
    if (!JoinTextPayloads(&none, &made, &evaluated[1].u.unitext)) evaluated[1].type = VT_UNDEFINED;
  }
  CallCommand(term, operand, evaluated, count);
  return true;
}

sLONG OperandRunner::NameInRoom(const OperandExpression& expression, nexa::UniChar* room) {
  if (expression.terms.size() != 2 || !fState->unicode) return -1;
  const OperandTerm& constant = expression.terms[0];
  const OperandTerm& number = expression.terms[1];
  if (constant.kind != OperandKind::kText || constant.negate || constant.op != kOpMultiply || number.negate ||
      number.op != kOpPlus || number.kind != OperandKind::kCommand)
    return -1;
  const TextPayload& text = fCode->GetStringConstant(constant.slot).u.unitext;
  if (text.length < 0 || text.length > kNameRoom - kMostDigits) return -1;
  ValueCell computed;
  bool raised;
  const ValueCell* value = StringNumber(number, true, &computed, &raised);
  if (raised) return -2;
  sLONG whole;
  if (!value || !WholeNumberOf(value, &whole)) return -1;
  if (text.length > 0) std::memcpy(room, text.buffer, size_t(text.length) * sizeof(nexa::UniChar));
  return text.length + WriteDigits(whole, room + text.length);
}

// An expression whose reading changes nothing and calls nothing that could: numbers, variables,
// parameters, groups of them and Size of array of a variable.
bool ReadsWithoutEffect(const OperandExpression& expression) {
  for (const OperandTerm& term : expression.terms) {
    switch (term.kind) {
      case OperandKind::kNumber:
      case OperandKind::kVariable:
      case OperandKind::kParameter:
        break;
      case OperandKind::kGroup:
        if (!ReadsWithoutEffect(term.parts[0])) return false;
        break;
      case OperandKind::kCommand:
        if (term.index != kSizeOfArrayCommand || term.parts.size() != 1 || term.parts[0].terms.size() != 1 ||
            term.parts[0].terms[0].kind != OperandKind::kVariable)
          return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool OperandRunner::InsertIntoHeldArray(const OperandTerm& term) {
  if (IsLanguageErrorPending()) return false;
  VariableRecord* held = HeldArray(term.parts[0]);
  if (!held) return false;
  // The reader where the general way has it when it reads the parameters.
  ReadAfterCommandToken(fLink, term);
  sLONG numbers[2] = {0, 1};
  for (size_t i = 1; i < term.parts.size(); ++i) {
    ValueCell value;
    Evaluate(term.parts[i], &value);
    // A reading that failed raised what the general way raises reading the same parameter: the
    // command is not run.
    if (IsLanguageErrorPending()) {
      ClearValueCell(&value);
      return true;
    }
    const bool plain = value.type == VT_REAL || value.type == VT_LONGINT;
    if (plain) ValueCellToLong(&value, &numbers[i - 1], false);
    ClearValueCell(&value);
    // Any other kind is refused the general way, after a reading that changes nothing.
    if (!plain) return false;
  }
  // Reading changed nothing (ReadsWithoutEffect): the record is where it was.
  if (InsertOrDeleteElements(&held->value, true, numbers[0], numbers[1]) != kValueOK) return false;
  // The array, changed where it is held, moves the variable's stamp as a stored value would.
  ++held->stamp;
  PassCommand(fLink, term);
  return true;
}

void OperandRunner::StoreElement(const OperandLine& line, sLONG element, ValueCell* value) {
  // An array the call has met is changed where it is held.
  VQzVariables* table;
  if (Handle record = FindSlotVariable(fState, fContext, line.slot, &table)) {
    VariableRecord* held = SlotRecord(record);
    if (IsArrayValueType(held->value.type)) {
      // A number or a Unicode text into an array of its kind changes the element alone: the
      // array's cell stays as it is, only the variable's stamp moves.
      if (WritesElementInPlace(held->value.type, value->type)) {
        SetElementFromCell(fLink.GetBlock(), value, element, &held->value, -1, true);
        ClearValueCell(value);
        ++held->stamp;
        return;
      }
      ValueCell array;
      CopyValueCellRaw(&held->value, &array);
      SetElementFromCell(fLink.GetBlock(), value, element, &array, -1);
      ClearValueCell(value);
      table->StoreRecordValue(record, &array);
      return;
    }
  }
  const DecodedVariable& variable = Variable(line.slot);
  StoreIntoPart(fLink, variable.scope, variable.name, 0, element, -1, -1, value);
}

}  // namespace

bool JoinTextsInPlace(InterpreterState& state, IInterpreterContext* context, const OperandLine& line,
                      sWORD* afterLast) {
  if (!state.unicode) return false;
  VQzVariables* table;
  Handle target = FindSlotVariable(&state, context, line.slot, &table);
  if (!target) return false;
  VariableRecord* record = SlotRecord(target);
  TextPayload& held = record->value.u.unitext;
  if (record->value.type != VT_UNITEXT || (record->flags & kVariableDeclaredBit) || !held.buffer ||
      GetTextPayloadRefCount(&held) != 1) {
    return false;
  }
  const TextPayload* parts[kMostJoinedParts];
  const std::vector<OperandTerm>& terms = line.value.terms;
  if (terms.size() > kMostJoinedParts) return false;
  sLONG8 length = 0;
  for (size_t i = 0; i < terms.size(); ++i) {
    // Each part is a text constant or a variable holding a Unicode text (the compiler let no
    // other operand in), read where it is.
    const ValueCell* part = nullptr;
    if (terms[i].kind == OperandKind::kText) {
      part = &state.decoded->GetStringConstant(terms[i].slot);
    } else if (Handle source = FindSlotVariable(&state, context, terms[i].slot, &table)) {
      part = &SlotRecord(source)->value;
    }
    if (!part || part->type != VT_UNITEXT) return false;
    parts[i] = &part->u.unitext;
    length += parts[i]->length;
  }
  if (length > held.capacity) return false;
  WriteJoinedTexts(held, parts, terms.size(), length);
  ++record->stamp;
  *afterLast = line.value.end;
  return true;
}

std::unique_ptr<OperandLine> CompileOperandLine(const DecodedLine& line) {
  if (line.tokens.empty()) return nullptr;
  auto compiled = std::make_unique<OperandLine>();
  OperandCompiler compiler(line);
  if (!compiler.Line(*compiled)) return nullptr;
  compiled->lean = CompileLeanLine(*compiled);
  if (compiled->shape == OperandLineShape::kCommand) {
    const OperandTerm& call = compiled->value.terms[0];
    bool plain = call.index == kInsertElementsCommand && call.parts.size() >= 2 && call.parts.size() <= 3;
    for (size_t i = 1; plain && i < call.parts.size(); ++i) plain = ReadsWithoutEffect(call.parts[i]);
    compiled->insertsPlainly = plain;
  }
  if (compiled->appends) {
    const std::vector<OperandTerm>& terms = compiled->value.terms;
    bool parts = terms.size() <= kMostAppendedParts + 1;
    for (size_t i = 1; parts && i < terms.size(); ++i) parts = terms[i].op == kOpPlus && !terms[i].negate;
    // The target's own token comes first in the value; any later one, a pointer or a method call
    // could see the text while it grows.
    const DecodedToken* first = nullptr;
    for (const DecodedToken& token : line.tokens) {
      if (!parts || token.position < compiled->valueStart) continue;
      if (!first && IsVariableKind(token.kind)) {
        first = &token;
        continue;
      }
      if (token.kind == kTokenMethod || token.kind == kTokenPointer || token.kind == kTokenPluginCommand ||
          (IsVariableKind(token.kind) && token.slot == compiled->slot)) {
        parts = false;
      }
    }
    compiled->appendsParts = parts && first && first->slot == compiled->slot;
  }
  return compiled;
}

bool ReadOperandTerm(calculLink& link, IInterpreterContext* context, const OperandTerm& term, ValueCell* operand) {
  return OperandRunner(link, context).Term(term, operand);
}

bool ReadOperandIndex(calculLink& link, IInterpreterContext* context, const OperandExpression& index, sLONG* element) {
  return OperandRunner(link, context).Index(index, element);
}

void StoreOperandElement(calculLink& link, IInterpreterContext* context, const OperandLine& line, sLONG element,
                         ValueCell* value) {
  OperandRunner(link, context).StoreElement(line, element, value);
}

bool RunCompiledLine(InterpreterState& state, const DecodedLine& line, ValueCell* result) {
  const OperandLine* operands = line.operands;
  calcblock* block = state.block;
  if (!operands || !block || state.strict || !state.stackAmple ||
      (operands->shape == OperandLineShape::kCondition) != (result != nullptr)) {
    return false;
  }
  IInterpreterContext* context = block->GetInterpreterContext();
  if (!context) return false;
  if (result) result->type = VT_UNDEFINED;
  Handle previous = block->GetCurrentLine();
  block->SetCurrentLine(line.line);
  calculLink link(&state, line.line, &line);
  OperandRunner(link, context).Run(*operands, result);
  block->SetCurrentLine(previous);
  return true;
}

bool RunOperandLine(calculLink& link, const OperandLine& line, ValueCell* result) {
  IInterpreterContext* context = link.GetContext();
  if (!context || !link.GetState() || link.GetState()->strict) return false;
  if ((line.shape == OperandLineShape::kCondition) != (result != nullptr)) return false;
  if (result) result->type = VT_UNDEFINED;
  // A call without parameters evaluates nothing before the call checks the stack itself.
  const bool bareCall = line.shape == OperandLineShape::kCall && line.value.terms[0].parts.empty();
  if (!bareCall && !link.GetState()->stackAmple && ExpressionStackIsShort(link)) return true;
  OperandRunner(link, context).Run(line, result);
  return true;
}
