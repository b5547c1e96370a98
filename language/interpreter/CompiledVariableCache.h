#pragma once
// The process and interprocess variables a process's compiled code reaches by name (those the
// interpreter keeps), as the records their names found in the interpreter's tables: a loop of
// such accesses looked every name up again, and ran many times slower compiled than interpreted.
// A record is the variable itself, so both sides see every write at once; it is found again by
// name once its table removed a variable (VQzVariables::GetGeneration).
#include <cstdint>
#include <memory>

#include "language/interpreter/BoundVariable.h"

class IInterpreterContext;

class CompiledVariableCache {
 public:
  CompiledVariableCache();
  ~CompiledVariableCache();
  CompiledVariableCache(const CompiledVariableCache&) = delete;
  CompiledVariableCache& operator=(const CompiledVariableCache&) = delete;

  // The variable's record in the table the context's view keeps it in. `name` is kept by its
  // address (a name of the code, which lives as long as the code) and its bytes, so that any
  // other name reaches its own variable all the same. The answer does not hold (go by name) when
  // the view keeps no table for the variable (the compiled side's own, or no interpreted side)
  // or the variable does not exist.
  BoundCommandVariable Find(IInterpreterContext* view, uint8_t scope, const uint8_t* name);

 private:
  struct Entry;
  std::unique_ptr<Entry[]> fEntries;  // made at the first use: most processes reach no such variable
};
