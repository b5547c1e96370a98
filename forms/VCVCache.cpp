#include "forms/VCVCache.h"

#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::uBYTE;

namespace {

// Arrays grow by twenty slots at a time past the first.
size_t GrownSize(size_t slot) {
  size_t size = slot + 1;
  return size > 1 ? (size + 19) / 20 * 20 : size;
}

}  // namespace

VCVCache::~VCVCache() { Clear(); }

void VCVCache::Store(sLONG row, const ValueCell* cell, const uBYTE* state) {
  if (row < -1) return;
  if (row != -1 && row < fBaseRow) {
    // A row above the kept ones: what was kept is for rows that no longer follow it.
    Clear();
    fBaseRow = row;
  }
  const size_t slot = size_t(SlotOf(row));
  if (cell) {
    if (slot >= fCells.size()) fCells.resize(GrownSize(slot), nullptr);
    ValueCell*& kept = fCells[slot];
    if (!kept) {
      kept = new ValueCell{};
      kept->type = VT_UNDEFINED;
    } else {
      ClearValueCell(kept);
    }
    if (!CopyValueCell(cell, kept)) kept->type = VT_UNDEFINED;
  }
  if (state && (*state != 0 || slot < fStates.size())) {
    if (slot >= fStates.size()) fStates.resize(GrownSize(slot), 0);
    fStates[slot] = *state;
  }
}

bool VCVCache::Fetch(sLONG row, ValueCell* outCell, uBYTE* outState) const {
  const sLONG signedSlot = row < -1 || (row != -1 && row < fBaseRow) ? -1 : SlotOf(row);
  const ValueCell* kept =
      signedSlot >= 0 && size_t(signedSlot) < fCells.size() ? fCells[size_t(signedSlot)] : nullptr;
  if (outState)
    *outState = signedSlot >= 0 && size_t(signedSlot) < fStates.size() ? fStates[size_t(signedSlot)] : 0;
  if (!outCell) return true;
  if (kept && CopyValueCell(kept, outCell)) return true;
  outCell->type = VT_UNDEFINED;
  return false;
}

void VCVCache::Clear() {
  for (auto it = fCells.rbegin(); it != fCells.rend(); ++it) {
    if (!*it) continue;
    ClearValueCell(*it);
    delete *it;
  }
  fCells.clear();
  fStates.clear();
  fBaseRow = -1;
}
