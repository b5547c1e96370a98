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
  // Cell n, made (undefined) when the cells do not reach it yet. Only the cells reached are
  // made undefined: a call of one parameter touches two cells, not the whole set.
  ValueCell& At(nexa::sLONG n) {
    if (fReady <= n) Ready(n);
    return fCells[size_t(n)];
  }
  // The cells from 0, made up to the highest reached (cell 0 always).
  ValueCell* Data() { return fCells.data(); }

 private:
  void Ready(nexa::sLONG n);

  std::vector<ValueCell> fCells;
  nexa::sLONG fReady = 0;  // cells 0 .. fReady-1 are made
};
