#pragma once
// The parameter cells of a project method call (cell 0 the result), made for 20 parameters and
// grown by 20. Calls give them back for the next call instead of freeing them.
#include <vector>

#include "language/values/ValueCell.h"

class ParameterCells {
 public:
  ParameterCells();
  ~ParameterCells();
  ParameterCells(const ParameterCells&) = delete;
  ParameterCells& operator=(const ParameterCells&) = delete;

  std::vector<ValueCell>& Get() { return fCells; }
  // Cell n, made (undefined) when the cells do not reach it yet.
  ValueCell& At(nexa::sLONG n) {
    if (nexa::sLONG(fCells.size()) <= n) Grow(n);
    return fCells[size_t(n)];
  }
  ValueCell* Data() { return fCells.data(); }

 private:
  void Grow(nexa::sLONG n);

  std::vector<ValueCell> fCells;
};
