#pragma once
// The language errors that Compact data file and Verify data file raise for the errors of the
// tools and the engine: each a code whose text says what happened, never one of another meaning
// or none at all.
#include <vector>

#include "platform/fundus/Kernel.h"

struct DataToolLanguageError {
  nexa::sLONG message;  // the item of the actions' list
  nexa::sWORD code;
};

// A user's cancel, a refused archive folder and damage a verification found are the commands' own
// cases, not told here.
DataToolLanguageError GetDataToolLanguageError(nexa::VError err);

// Every code the mapping can give.
std::vector<nexa::sWORD> GetDataToolLanguageErrorCodes();
