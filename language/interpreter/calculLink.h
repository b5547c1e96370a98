#pragma once
// The runner of one line, the method run state the main loop keeps between lines, and the token
// readers that expression evaluation, statements and command calls share.
#include <cstdint>

#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

class calcblock;
class IInterpreterContext;

// What the main loop runs a method with; filled by whoever calls a method.
struct InterpreterState {
  IInterpreterContext* context = nullptr;
  nexa::sLONG currentLine = 0;  // from 1; 0 ends the method
  nexa::sWORD position = 0;
  const VQzTokens::Line* line = nullptr;
  ValueCell cell{};  // conditions and loop bounds
  const uint8_t* token = nullptr;
  const VQzTokens* code = nullptr;
  nexa::sLONG lineCount = 0;
  nexa::sWORD version = 0;
  nexa::sWORD tableNumber = 0;
  void* tableProxy = nullptr;
  calcblock* block = nullptr;
  nexa::sLONG callOption = 0;
  ValueCell* parameters = nullptr;
  nexa::sLONG parameterCount = 0;
  nexa::sLONG methodIdentifier = 0;
};

class calculLink : public nexa::VObject {
 public:
  calculLink(InterpreterState* state, const VQzTokens::Line* line);
  calculLink(calcblock* block, const VQzTokens::Line* line);

  // Without a result cell the line runs as a statement; with one it is evaluated as one
  // expression. Nothing runs while a language error is pending. Returns the pending code.
  nexa::sWORD Run(ValueCell* result);

  calcblock* GetBlock() const { return fBlock; }
  IInterpreterContext* GetContext() const;
  InterpreterState* GetState() const { return fState; }
  const VQzTokens::Line* GetLine() const { return fLine; }
  const uint8_t* GetLineBytes() const { return fLine->data(); }
  size_t GetLineSize() const { return fLine->size(); }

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

 private:
  const VQzTokens::Line* fLine;
  calcblock* fBlock;
  InterpreterState* fState;
};

// The next token, and the one after it when it is a statement token; the position after it is
// recorded. Peek does the same without moving.
const uint8_t* ReadToken(calculLink& link);
const uint8_t* PeekToken(calculLink& link);
bool IsStatementKind(uint8_t kind);

// A token's length-prefixed name (from offset 2) cut to 31 characters, into a 32-byte buffer.
void TokenName(const uint8_t* token, uint8_t* name32);
// The 16-bit operand at offset 2.
nexa::sWORD TokenWord(const uint8_t* token);
// Scope of a variable token: 0 local (26), 2 interprocess (35), 1 process (9).
uint8_t ScopeOfVariableKind(uint8_t kind);
bool IsVariableKind(uint8_t kind);
