#pragma once
// Calls of built-in language commands from a line (the parameters checked and evaluated along
// the command's compiled syntax, then handed to the dispatcher) and of plug-in commands.
#include <vector>

#include "language/interpreter/calculLink.h"

// A faster way to the value of a command's parameter expressions than reading their tokens.
class CommandParameterEvaluator {
 public:
  // The expression that starts at `start` evaluated into `out` (which owns nothing), errors
  // raised and the reader left after it as reading its tokens would; false when it has no such
  // expression.
  virtual bool Evaluate(nexa::sWORD start, ValueCell* out, calculLink& link) = 0;

 protected:
  ~CommandParameterEvaluator() = default;
};

// Sets the pending language error code to the dispatcher's result; the result cell receives
// the command's result. Commands with no catalog syntax are called without parameters.
void CallLanguageCommand(nexa::sLONG command, ValueCell* result, calcblock* block, calculLink& link,
                         CommandParameterEvaluator* evaluator = nullptr);

// Calls the command as a statement whose parameters were read as these values (copied), its
// reading ending at `position`; sets the pending language error code as CallLanguageCommand.
void CallLanguageCommandWithValues(nexa::sLONG command, calcblock* block, nexa::sWORD position,
                                   const ValueCell* values, nexa::sLONG count);

// Calls a plug-in command; a null result cell makes the call a statement.
void CallPluginCommand(const uint8_t* nameToken, calculLink& link, ValueCell* result);

// The compiled syntax of a command: a 16-bit state count, a 16-bit 0, then 12-byte states.
// Tests and the catalog may provide one; by default it comes from the program's catalog.
using CommandSyntaxProvider = const uint8_t* (*)(nexa::sLONG command);
void SetCommandSyntaxProvider(CommandSyntaxProvider provider);
const uint8_t* GetCommandSyntaxFor(nexa::sLONG command);
