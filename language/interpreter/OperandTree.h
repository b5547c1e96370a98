#pragma once
// A decoded line compiled once into operands: each expression a list of terms combined from left
// to right, with variables, methods and texts given as slots and numbers as ready cells. Only the
// shapes of line that make up most running code are compiled (assignments to a variable, an array
// element or a parameter, a project method or command call, a condition, over variables, elements,
// numbers, texts, named constants, parameters, parentheses, project method and command calls);
// any other line, and
// any line in a run whose context asks for strict checks, is read from its tokens as before.
// A compiled line raises the same errors, at the same positions, as reading its tokens does.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/Kernel.h"

class calculLink;
class IInterpreterContext;
struct InterpreterState;
struct DecodedLine;
struct DecodedToken;
struct LeanCode;

enum class OperandKind : uint8_t {
  kNumber,         // constant: `number` is the value
  kText,           // string constant: `slot` is its text in the decoded code
  kNamedConstant,  // read through the constants manager at each use
  kVariable,       // whole variable: `slot`
  kElement,        // element of an array variable: `slot`, index in `parts[0]`
  kParameter,      // $n: `index`
  kGroup,          // parentheses: `parts[0]`
  kMethod,         // project method call: `slot` names it, `parts` are its parameters
  kCommand,        // language command call: `index` is its number, `call` its token; its
                   // parameters are stored as its call site's plan says (CommandCalls.h), the
                   // expressions among them evaluated from `parts` when they all compiled
};

struct OperandExpression;

struct OperandTerm {
  OperandKind kind;
  uint8_t op;           // the operator combining it with the value so far
  bool negate;          // a minus sign before it
  uint16_t slot;        // variable, method or text slot
  nexa::sLONG index;    // parameter number
  nexa::sWORD end;      // the line position after its last token, where its errors point
  const uint8_t* token; // its (first) token in the line
  const DecodedToken* call = nullptr;  // a command's token as decoded, which names its site
  ValueCell number;
  std::vector<OperandExpression> parts;
};

struct OperandExpression {
  std::vector<OperandTerm> terms;
  nexa::sWORD end = 0;  // the position after the token that ends it
  // A parameter of a call: where it starts, and whether a separator (not the closing
  // parenthesis) ends it.
  nexa::sWORD start = 0;
  bool endsAtSeparator = false;
};

enum class OperandLineShape : uint8_t {
  kCondition,        // the expression after a control statement token
  kAssignVariable,   // variable := value
  kAssignElement,    // variable{index} := value
  kAssignParameter,  // $n := value
  kCall,             // a project method call alone
  kCommand,          // a language command call alone
};

struct OperandLine {
  OperandLineShape shape;
  uint16_t slot = 0;          // target variable
  nexa::sLONG parameter = 0;  // target parameter
  nexa::sWORD valueStart = 0; // position after the assignment token
  bool appends = false;       // `$t:=$t+...`: may append to the text where it is
  bool joinsTexts = false;    // `$t:=A+B...` of texts or other variables: may write over $t's text
  // `$t:=$t+A+B...` whose parts read nothing that could read or change $t (no $t, no pointer, no
  // project method call): the parts may be evaluated first and then appended where $t's text is.
  bool appendsParts = false;
  // `Insert elements(...)` whose position and count read nothing that could change anything (no
  // call but Size of array of a variable): it may insert where the array is held.
  bool insertsPlainly = false;
  // Every operand is a number, a text, a parameter, a variable, a group or a project method call,
  // and the line one of the shapes the lean runner (LeanLines.h) takes: its steps, run there.
  std::shared_ptr<const LeanCode> lean;
  OperandExpression index;    // target element's index
  OperandExpression value;    // the condition, the assigned value, or the call (one term)
};

// The most parts a text joined where it is takes.
constexpr size_t kMostJoinedParts = 8;

// Texts written over a variable's text `held`, which has room for their `length`, as a text joined
// where it is: its length set and its tag renewed.
inline void WriteJoinedTexts(TextPayload& held, const TextPayload* const* parts, size_t count, nexa::sLONG8 length) {
  nexa::UniChar* at = held.buffer;
  for (size_t i = 0; i < count; ++i) {
    const nexa::sLONG n = parts[i]->length;
    // Most parts are a few characters: copied here rather than through a library call.
    if (n <= 8) {
      for (nexa::sLONG k = 0; k < n; ++k) at[k] = parts[i]->buffer[k];
    } else {
      std::memcpy(at, parts[i]->buffer, size_t(n) * sizeof(nexa::UniChar));
    }
    at += n;
  }
  *at = 0;
  held.length = nexa::sLONG(length);
  held.tag = TakeTextTag();
}

// `$t:=A+B...` of texts (joinsTexts) into an undeclared text variable that alone holds a buffer
// wide enough: written over its old text, the reader's position after the value in `afterLast`.
// False, with nothing done, for any other case.
bool JoinTextsInPlace(InterpreterState& state, IInterpreterContext* context, const OperandLine& line,
                      nexa::sWORD* afterLast);
// The line compiled, or null for a shape that is not compiled.
std::unique_ptr<OperandLine> CompileOperandLine(const DecodedLine& line);

// Runs the compiled line: as a condition into `result` (which must own nothing), else as a
// statement (result null). False, with nothing done, when the line must be read from its tokens.
bool RunOperandLine(calculLink& link, const OperandLine& line, ValueCell* result);
// An element write that changes the element alone, the array's cell untouched: a number into an
// array of reals or longints, a Unicode text into an array of them. No text conversion is skipped:
// a table converts every text it stores to its own mode, so one outside Unicode mode never holds an
// array of Unicode texts.
inline bool WritesElementInPlace(uint8_t arrayType, uint8_t valueType) {
  return ((valueType == VT_REAL || valueType == VT_LONGINT) &&
          (arrayType == VT_ARRAY_REAL || arrayType == VT_ARRAY_LONGINT)) ||
         (valueType == VT_UNITEXT && arrayType == VT_ARRAY_UNITEXT);
}
// The operand runner's ways for the lean runner's lines (LeanLines.h) where they leave the lean
// path: one term's value as the runner reads it (false when the expression stops there), an index
// as the runner reads one, and a value (taken) stored into element `element` of the line's target.
bool ReadOperandTerm(calculLink& link, IInterpreterContext* context, const OperandTerm& term, ValueCell* operand);
bool ReadOperandIndex(calculLink& link, IInterpreterContext* context, const OperandExpression& index,
                      nexa::sLONG* element);
void StoreOperandElement(calculLink& link, IInterpreterContext* context, const OperandLine& line, nexa::sLONG element,
                         ValueCell* value);
// The main loop's way to the same: a compiled line of the running method, in a run with room on
// the stack for any line and no language error pending. False, with nothing done, when the line
// must go the general way.
bool RunCompiledLine(InterpreterState& state, const DecodedLine& line, ValueCell* result);
