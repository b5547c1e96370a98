#include "platform/fenestra/VCellColumn.h"

#include <algorithm>

namespace nexa {

VCellColumn::VCellColumn() = default;
VCellColumn::~VCellColumn() = default;

GReal VCellColumn::SetWidth(GReal width) {
  if (fMinWidth >= 0) width = std::max(width, fMinWidth);
  if (fMaxWidth >= 0) width = std::min(width, fMaxWidth);
  fWidth = std::max<GReal>(width, 0);
  return fWidth;
}

void VCellColumn::SetWidthLimits(GReal minWidth, GReal maxWidth) {
  fMinWidth = minWidth;
  fMaxWidth = maxWidth >= 0 && minWidth >= 0 ? std::max(maxWidth, minWidth) : maxWidth;
  SetWidth(fWidth);
}

VCell* VCellColumn::GetCell(sLONG row) const {
  auto it = fCells.find(row);
  return it == fCells.end() ? nullptr : it->second.Get();
}

void VCellColumn::SetCell(sLONG row, VCell* cell) {
  if (cell)
    fCells[row] = VRefPtr<VCell>(cell);
  else
    fCells.erase(row);
}

void VCellColumn::InsertRows(sLONG row, sLONG count) {
  std::map<sLONG, VRefPtr<VCell>> moved;
  for (auto& [r, cell] : fCells) moved[r >= row ? r + count : r] = cell;
  fCells.swap(moved);
}

void VCellColumn::DeleteRows(sLONG row, sLONG count) {
  std::map<sLONG, VRefPtr<VCell>> kept;
  for (auto& [r, cell] : fCells) {
    if (r >= row && r < row + count) continue;
    kept[r >= row + count ? r - count : r] = cell;
  }
  fCells.swap(kept);
}

void VCellColumn::ForgetCellFrames() {
  for (auto& [row, cell] : fCells) cell->SetFrame(nullptr);
}

}  // namespace nexa
