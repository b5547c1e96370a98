#pragma once
// A formula or statement written as the rest of a command's line ('Z' in the command syntax).
// The call carries it as three entries from parameter N on: the token line, the position in it
// where the formula starts, and null.
#include "language/interpreter/CommandCall.h"
#include "runtime/LegacyHandles.h"

class VQzTokens;

// Whether a formula's line is the block of a compiled formula.
bool IsCompiledFormulaBlock(Handle line);
// Whether the entries from parameter N on carry a rest-of-line formula.
bool IsExpressionParameter(const CommandCall& call, nexa::sLONG n);
// The formula from parameter N as tokens of one line, up to the parenthesis that closes the
// command's parameters (the caller releases them); null when there is none, or no memory.
// `outCompiled` tells that the line is the compiled code of a formula, taken as it is.
VQzTokens* ReadExpressionParameter(const CommandCall& call, nexa::sLONG n, bool* outCompiled);
// A token container of the one line, which it takes (a null line or no memory: null, and the
// line is disposed).
VQzTokens* NewTokensWithLine(Handle line);
