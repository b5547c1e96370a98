#include "commands/ExpressionParameter.h"

#include <cstdint>

#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The tokens from the position to the end of the line or to the unmatched closing parenthesis
// (which closes the command's parameters), as a new line; null when there is none.
Handle CopyFormulaTokens(Handle line, sWORD position) {
  VQzFormulaBuilder builder;
  sLONG depth = 0;
  for (;;) {
    const uint8_t* token = nullptr;
    NextToken(line, &token, &position);
    if (!token || token[0] == kTokenEndOfLine) break;
    if (token[0] == kTokenOpenParenthesis) ++depth;
    if (token[0] == kTokenCloseParenthesis && depth-- == 0) break;
    if (!builder.AppendToken(token)) return nullptr;
  }
  return builder.GetUsedLength() > 0 ? builder.NewTokenHandle() : nullptr;
}

}  // namespace

bool IsCompiledFormulaBlock(Handle line) {
  const size_t size = size_t(GetHandleSizeOrZero(line));
  return line && *line && size >= kTokenLineHeaderSize &&
         GetTokenDataLength(reinterpret_cast<const uint8_t*>(*line), size) == kCompiledFormulaLength;
}

bool IsExpressionParameter(const CommandCall& call, sLONG n) {
  return call.parameters && n >= 1 && n + 2 <= call.parameterCount && call.parameters[n - 1] &&
         !call.parameters[n + 1];
}

VQzTokens* ReadExpressionParameter(const CommandCall& call, sLONG n, bool* outCompiled) {
  if (outCompiled) *outCompiled = false;
  if (!IsExpressionParameter(call, n)) return nullptr;
  auto line = static_cast<Handle>(call.parameters[n - 1]);
  const auto position = sWORD(reinterpret_cast<intptr_t>(call.parameters[n]));
  if (!*line) return nullptr;
  const bool compiled = IsCompiledFormulaBlock(line);
  Handle formula = nullptr;
  if (compiled) {
    if (!DuplicateHandleData(line, formula)) formula = nullptr;
  } else {
    formula = CopyFormulaTokens(line, position);
  }
  VQzTokens* tokens = NewTokensWithLine(formula);
  if (tokens && outCompiled) *outCompiled = compiled;
  return tokens;
}

VQzTokens* NewTokensWithLine(Handle line) {
  if (!line) return nullptr;
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens) {
    DisposeHandleIfAny(line);
    return nullptr;
  }
  if (!tokens->AppendLine(line)) {
    tokens->Release();
    return nullptr;
  }
  return tokens;
}
