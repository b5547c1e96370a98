#pragma once
// The runner of one line, the method run state the main loop keeps between lines, and the token
// readers that expression evaluation, statements and command calls share.
#include <cstdint>

#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

class calcblock;
class IInterpreterContext;
struct DecodedLine;
struct DecodedToken;

class calculLink : public nexa::VObject {
 public:
  calculLink(InterpreterState* state, Handle line);
  // A line of the state's code already found decoded (the main loop's current line).
  // Made for every line that runs: inline.
  calculLink(InterpreterState* state, Handle line, const DecodedLine* decoded)
      : fTableProxy(state->tableProxy),
        fTableNumber(state->tableNumber),
        fCallOption(state->callOption),
        fFormController(state->block ? state->block->GetCurrentFormController() : nullptr),
        fParameterCount(state->parameterCount),
        fParameters(state->parameters),
        fDecoded(decoded),
        fLine(line),
        fBlock(state->block),
        fState(state) {}
  calculLink(calcblock* block, Handle line);

  // Without a result cell the line runs as a statement; with one it is evaluated as one
  // expression. Nothing runs while a language error is pending. Returns the pending code.
  nexa::sWORD Run(ValueCell* result);

  calcblock* GetBlock() const { return fBlock; }
  IInterpreterContext* GetContext() const { return fBlock ? fBlock->GetInterpreterContext() : nullptr; }
  InterpreterState* GetState() const { return fState; }
  Handle GetLine() const { return fLine; }

  nexa::sWORD fPosition = 0;
  nexa::sWORD fAfterLast = 0;
  bool fEndedAtSeparator = false;
  bool fEndedAtParenthesis = false;
  uint8_t fSpareToken[2] = {8, 0};
  void* fTableProxy = nullptr;
  nexa::sWORD fTableNumber = 0;
  nexa::sLONG fCallOption = 0;
  void* fFormController = nullptr;
  nexa::sLONG fParameterCount = 0;
  ValueCell* fParameters = nullptr;
  // The line as decoded with its method (null for a line made for the moment), where the reader
  // is in it, and the decoded form of the token ReadToken answered last (null when none).
  const DecodedLine* fDecoded = nullptr;
  uint32_t fCursor = 0;
  const DecodedToken* fLastRead = nullptr;

 private:
  Handle fLine;
  calcblock* fBlock;
  InterpreterState* fState;
};

// The next token, and the one after it when it is a statement token; the position after it is
// recorded. Peek does the same without moving.
const uint8_t* ReadToken(calculLink& link);
const uint8_t* PeekToken(calculLink& link);
inline bool IsStatementKind(uint8_t kind) {
  return (kind >= kTokenWhile && kind <= kTokenEndCase) || (kind >= kTokenFor && kind <= kTokenUntil);
}

// Owns a token line made for a moment (a built line, an SQL statement); disposes it.
class StTokenLine {
 public:
  explicit StTokenLine(Handle line) : fLine(line) {}
  ~StTokenLine();
  StTokenLine(const StTokenLine&) = delete;
  StTokenLine& operator=(const StTokenLine&) = delete;
  Handle Get() const { return fLine; }

 private:
  Handle fLine;
};

// A token's length-prefixed name (from offset 2) cut to 31 characters, into a 32-byte buffer.
void TokenName(const uint8_t* token, uint8_t* name32);
// The 16-bit operand at offset 2.
nexa::sWORD TokenWord(const uint8_t* token);
// Scope of a variable token: 0 local (26), 2 interprocess (35), 1 process (9).
uint8_t ScopeOfVariableKind(uint8_t kind);
bool IsVariableKind(uint8_t kind);
