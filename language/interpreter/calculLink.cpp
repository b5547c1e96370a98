#include "language/interpreter/calculLink.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/calcblock.h"
#include "runtime/LegacyHandles.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

const DecodedLine* DecodedLineOf(InterpreterState* state, Handle line) {
  const DecodedCode* decoded = state->decoded;
  return decoded ? decoded->GetLine(state->currentLine, line) : nullptr;
}

}  // namespace

calculLink::calculLink(InterpreterState* state, Handle line) : calculLink(state, line, DecodedLineOf(state, line)) {}

calculLink::calculLink(calcblock* block, Handle line)
    : fTableProxy(block->GetTableProxy()),
      fTableNumber(block->GetTableNumber()),
      fCallOption(block->GetCallOption()),
      fFormController(block->GetCurrentFormController()),
      fParameterCount(block->GetParameterCount()),
      fParameters(block->GetParameters()),
      fLine(line),
      fBlock(block),
      fState(nullptr) {}

sWORD calculLink::Run(ValueCell* result) {
  if (GetPendingLanguageErrorCode() != 0) {
    if (result) result->type = VT_UNDEFINED;
    return GetPendingLanguageErrorCode();
  }
  Handle previous = fBlock ? fBlock->GetCurrentLine() : nullptr;
  if (fBlock) fBlock->SetCurrentLine(fLine);
  // A line compiled with its method runs from its operands; any other is read from its tokens.
  const bool compiled =
      fDecoded && fDecoded->operands && fPosition == 0 && RunOperandLine(*this, *fDecoded->operands, result);
  if (!compiled && result) EvaluateExpression(result, *this, false);
  if (!compiled && !result) ExecuteStatement(*this);
  if (fBlock) fBlock->SetCurrentLine(previous);
  return GetPendingLanguageErrorCode();
}

namespace {

// One token from the decoded line when it has one at the position; null otherwise.
inline __attribute__((always_inline)) const DecodedToken* Step(calculLink& link, sWORD& position) {
  const DecodedToken* decoded = link.fDecoded ? link.fDecoded->At(position, link.fCursor) : nullptr;
  if (decoded) position = decoded->next;
  return decoded;
}

const uint8_t* Walk(calculLink& link, sWORD& position, const DecodedToken** outDecoded) {
  const DecodedToken* decoded = Step(link, position);
  const uint8_t* token;
  if (decoded) {
    token = decoded->token;
  } else {
    NextToken(link.GetLine(), &token, &position);
  }
  if (IsStatementKind(token[0])) {
    decoded = Step(link, position);
    if (decoded) {
      token = decoded->token;
    } else {
      NextToken(link.GetLine(), &token, &position);
    }
  }
  *outDecoded = decoded;
  return token;
}

}  // namespace

const uint8_t* ReadToken(calculLink& link) {
  const uint8_t* token = Walk(link, link.fPosition, &link.fLastRead);
  link.fAfterLast = link.fPosition;
  return token;
}

const uint8_t* PeekToken(calculLink& link) {
  sWORD position = link.fPosition;
  const DecodedToken* decoded;
  return Walk(link, position, &decoded);
}

void TokenName(const uint8_t* token, uint8_t* name32) {
  uint8_t length = std::min<uint8_t>(token[2], 31);
  name32[0] = length;
  std::memcpy(name32 + 1, token + 3, length);
  std::memset(name32 + 1 + length, 0, size_t(31 - length));
}

sWORD TokenWord(const uint8_t* token) {
  sWORD value;
  std::memcpy(&value, token + 2, 2);
  return value;
}

uint8_t ScopeOfVariableKind(uint8_t kind) {
  return kind == kTokenLocalVariable ? 0 : (kind == kTokenInterprocessVariable ? 2 : 1);
}

bool IsVariableKind(uint8_t kind) {
  return kind == kTokenProcessVariable || kind == kTokenLocalVariable || kind == kTokenInterprocessVariable;
}

StTokenLine::~StTokenLine() {
  if (fLine) DisposeHandleChecked(fLine);
}
