#pragma once
// The language commands this program implements so far, by their catalog numbers.
#include "commands/VQzCommandDispatcher.h"

enum : nexa::sLONG {
  kCommandAlert = 41,
  kCommandTrue = 214,
  kCommandFalse = 215,
};

void RegisterBuiltinCommands(VQzCommandDispatcher& dispatcher);
