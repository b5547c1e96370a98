#pragma once
// The language errors that Compact data file raises for the errors of the tools and the engine:
// each a code whose text says what happened, never one of another meaning or none at all.
#include <vector>

#include "platform/fundus/Kernel.h"

struct CompactionLanguageError {
  nexa::sLONG message;  // the item of the actions' list
  nexa::sWORD code;
};

// A user's cancel and a refused archive folder are the command's own cases, not told here.
CompactionLanguageError GetCompactionLanguageError(nexa::VError err);

// Every code the mapping can give.
std::vector<nexa::sWORD> GetCompactionLanguageErrorCodes();
