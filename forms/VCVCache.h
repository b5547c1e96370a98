#pragma once
// The values an object showed in the rows of a list, kept so that the rows can be drawn again
// without loading their records (while a row is entered in place, the table's current record is
// that row's). Slot 0 holds row -1 (the record outside the rows); row r >= the base row holds
// slot r - base + 1. The base row starts at -1; a row stored below it starts the cache anew from
// that row.
#include <vector>

#include "platform/fundus/VObject.h"

struct ValueCell;

class VCVCache : public nexa::VObject {
 public:
  VCVCache() = default;
  ~VCVCache() override;
  VCVCache(const VCVCache&) = delete;
  VCVCache& operator=(const VCVCache&) = delete;

  // Keeps a copy of the cell (when given) and the state byte (when given) for the row.
  void Store(nexa::sLONG row, const ValueCell* cell, const nexa::uBYTE* state);
  // Copies the row's cell out (undefined when there is none) and its byte (0 when none); true
  // when no cell was asked for, else whether one was kept.
  bool Fetch(nexa::sLONG row, ValueCell* outCell, nexa::uBYTE* outState) const;
  void Clear();
  nexa::sLONG GetBaseRow() const { return fBaseRow; }

 private:
  nexa::sLONG SlotOf(nexa::sLONG row) const { return row == -1 ? 0 : row - fBaseRow + 1; }

  std::vector<ValueCell*> fCells;  // owned; null where nothing was stored
  std::vector<nexa::uBYTE> fStates;
  nexa::sLONG fBaseRow = -1;
};
