#pragma once
// The main loop that runs a method's lines: control statements carried out here, every other
// line run as a statement; after each line a pending language error goes to the error-handling
// method, and a code that stays ends the method.
#include "language/interpreter/calculLink.h"

// One line as a statement, or evaluated into the result cell.
void EvaluateLine(InterpreterState& state, Handle line, bool asStatement, ValueCell* result);
// Evaluates the tokens from the current position of the current line up to the end, a separator
// or a closing parenthesis at depth 0; the token that stopped is left at the position.
void EvaluateToSeparator(InterpreterState& state, ValueCell* result);

// Runs tokenised code in a context: a block with the parameters (cells 0..count) installed as
// the context's current block around the main loop. Used by the contexts that call methods.
nexa::sWORD RunInterpretedMethod(IInterpreterContext* context, const VQzTokens* code, nexa::sLONG parameterCount,
                                 ValueCell* parameters, nexa::sWORD tableNumber, nexa::sLONG callOption,
                                 nexa::sLONG methodIdentifier);
// Evaluates one line of tokens as an expression (a formula) in a context.
nexa::sWORD EvaluateFormulaLine(IInterpreterContext* context, Handle line, ValueCell* result);
