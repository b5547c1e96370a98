#pragma once
// What a formula run once per record receives from the command that runs it: the values its
// variables and method parameters had when the command was called, as the method parameters of
// the block that evaluates it.
#include <vector>

#include "language/interpreter/CommandCall.h"
#include "language/values/ValueCell.h"

class VQzTokens;

// Cell 0 undefined, cells 1..count the argument values; the cells are cleared with the block.
class FormulaArgumentBlock {
 public:
  FormulaArgumentBlock();
  ~FormulaArgumentBlock();
  FormulaArgumentBlock(const FormulaArgumentBlock&) = delete;
  FormulaArgumentBlock& operator=(const FormulaArgumentBlock&) = delete;

  nexa::sLONG GetCount() const { return nexa::sLONG(fCells.size()) - 1; }
  // The count as the table contexts take it: -1 when there is no argument.
  nexa::sLONG GetCountForQuery() const { return GetCount() > 0 ? GetCount() : -1; }
  // Cell 0; cells 1..count follow it.
  ValueCell* GetCells() { return fCells.data(); }
  // Appends a copy of the value; false without memory.
  bool AppendCopy(const ValueCell* value);

 private:
  std::vector<ValueCell> fCells;
};

// The formula rewritten so that each variable (process, local, interprocess) and method
// parameter it reads becomes method parameter k (1, 2, ... in the order met), whose value is
// copied into cell k of the block. Answers 0; -1 for a method parameter the calling method does
// not have (the indexed form included) or a variable that cannot be read; -3 without memory.
nexa::sWORD ExtractFormulaArguments(const CommandCall& call, VQzTokens* formula, VQzTokens** outFormula,
                                    FormulaArgumentBlock* block);
// Copies the current values of parameters first..count of the call into the block; false when
// one cannot be read.
bool CollectArgumentValues(const CommandCall& call, nexa::sLONG first, FormulaArgumentBlock* block);
