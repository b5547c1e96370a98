#pragma once
// A value cell that owns what it is given and clears it at the end of the scope.
#include "language/values/ValueCell.h"

struct StTemporaryCell {
  StTemporaryCell() { cell.type = VT_UNDEFINED; }
  ~StTemporaryCell() { ClearValueCell(&cell); }
  StTemporaryCell(const StTemporaryCell&) = delete;
  StTemporaryCell& operator=(const StTemporaryCell&) = delete;
  ValueCell cell;
};
