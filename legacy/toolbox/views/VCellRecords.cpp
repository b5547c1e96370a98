#include "legacy/toolbox/views/VCellRecords.h"

#include "legacy/toolbox/views/VFrame.h"
#include "legacy/toolbox/views/VView.h"

namespace oldbox {

VFrame* VCell::GetFrameIn(const VView* view) const {
  for (const auto* node = fFrames.FirstNode(); node; node = node->fNext)
    if (node->fElement->GetParent() == view) return node->fElement;
  return nullptr;
}

void VCell::DisposeFrames() {
  while (VFrame* frame = fFrames.GetFirst()) {
    fFrames.Remove(frame, true);
    frame->Close();
    delete frame;
  }
}

void VCell::PrepareDispose(VCellView* view, sLONG column, sLONG row) {
  DoDetach(view, column, row);
  DoPrepareDispose(view, column, row);
  DisposeFrames();
}

void VCellRow::SetHeaderCell(VCell* cell) {
  if (cell == fHeaderCell) return;
  delete fHeaderCell;
  fHeaderCell = cell;
}

namespace {
// The frame out of the cell; an emptied cell is deleted and its slot cleared.
bool TakeFrameOut(VCell*& cell, VFrame* frame) {
  if (!cell || !cell->HasFrame(frame)) return false;
  cell->RemoveFrame(frame);
  if (cell->CanBeDeleted()) {
    delete cell;
    cell = nullptr;
  }
  return true;
}
}  // namespace

bool VCellRow::RemoveFrame(VFrame* frame) { return TakeFrameOut(fHeaderCell, frame); }

void VCellRow::ForgetCellFrames() {
  if (fHeaderCell) fHeaderCell->ForgetFrames();
}

void VCellRow::PrepareDispose(VCellView* view, sLONG row) {
  if (!fHeaderCell) return;
  fHeaderCell->PrepareDispose(view, -1, row);
  delete fHeaderCell;
  fHeaderCell = nullptr;
}

VCellColumn::~VCellColumn() {
  delete fHeaderCell;
  delete fFooterCell;
  if (fCells) {
    fCells->RemoveAll(false);
    delete fCells;
  }
}

void VCellColumn::SetHeaderCell(VCell* cell) {
  if (cell == fHeaderCell) return;
  delete fHeaderCell;
  fHeaderCell = cell;
}

void VCellColumn::SetFooterCell(VCell* cell) {
  if (cell == fFooterCell) return;
  delete fFooterCell;
  fFooterCell = cell;
}

VCell* VCellColumn::GetCellAt(sLONG row) const {
  return fCells && row >= 1 ? static_cast<VCell*>(fCells->GetAt(row)) : nullptr;
}

void VCellColumn::SetCellAt(VCell* cell, sLONG row, sLONG capacity) {
  if (!fCells) fCells = new VIndexedList(capacity);
  else if (fCells->GetCapacity() < capacity) fCells->SetMaxIndex(capacity);
  fCells->SetAt(cell, row);
}

void VCellColumn::DropEmptyCells() {
  if (fCells && fCells->IsEmpty()) {
    delete fCells;
    fCells = nullptr;
  }
}

void VCellColumn::RemoveCellIfUnused(sLONG row) {
  VCell* cell = GetCellAt(row);
  if (!cell || !cell->CanBeDeleted()) return;
  fCells->RemoveAt(row, false);
  DropEmptyCells();
}

void VCellColumn::InsertRows(sLONG firstRow, sLONG count) {
  if (fCells) fCells->InsertGap(firstRow, count);
}

void VCellColumn::DeleteRows(VCellView* view, sLONG column, sLONG firstRow, sLONG count) {
  if (!fCells) return;
  sLONG row = firstRow - 1;
  while (VObject* element = fCells->FindNext(&row)) {
    if (row >= firstRow + count) break;
    static_cast<VCell*>(element)->PrepareDispose(view, column, row);
  }
  fCells->RemoveRange(firstRow, count, false);
  DropEmptyCells();
}

sLONG VCellColumn::FindRowOfFrame(VFrame* frame) const {
  if (!fCells) return 0;
  sLONG row = 0;
  while (VObject* element = fCells->FindNext(&row))
    if (static_cast<VCell*>(element)->HasFrame(frame)) return row;
  return 0;
}

void VCellColumn::GetCellAbove(sLONG row, VCell*& cell, sLONG& cellRow) const {
  cell = nullptr;
  cellRow = 0;
  if (!fCells || row <= 1) return;
  sLONG at = row;
  if (VObject* element = fCells->FindPrevious(&at)) cell = static_cast<VCell*>(element), cellRow = at;
}

void VCellColumn::GetCellBelow(sLONG row, VCell*& cell, sLONG& cellRow) const {
  cell = nullptr;
  cellRow = 0;
  if (!fCells) return;
  sLONG at = row;
  if (VObject* element = fCells->FindNext(&at)) cell = static_cast<VCell*>(element), cellRow = at;
}

bool VCellColumn::RemoveFrame(VFrame* frame) {
  if (TakeFrameOut(fHeaderCell, frame) || TakeFrameOut(fFooterCell, frame)) return true;
  const sLONG row = FindRowOfFrame(frame);
  if (row == 0) return false;
  VCell* cell = GetCellAt(row);
  cell->RemoveFrame(frame);
  if (cell->CanBeDeleted()) fCells->RemoveAt(row, false);
  DropEmptyCells();
  return true;
}

void VCellColumn::ForgetCellFrames() {
  if (fHeaderCell) fHeaderCell->ForgetFrames();
  if (fFooterCell) fFooterCell->ForgetFrames();
  if (!fCells) return;
  sLONG row = 0;
  while (VObject* element = fCells->FindNext(&row)) static_cast<VCell*>(element)->ForgetFrames();
}

void VCellColumn::DisposeCells(VCellView* view, sLONG column) {
  if (fCells) {
    sLONG row = 0;
    while (VObject* element = fCells->FindNext(&row)) static_cast<VCell*>(element)->PrepareDispose(view, column, row);
    fCells->RemoveAll(false);
    delete fCells;
    fCells = nullptr;
  }
  if (fFooterCell) {
    fFooterCell->PrepareDispose(view, column, -2);
    delete fFooterCell;
    fFooterCell = nullptr;
  }
  if (fHeaderCell) {
    fHeaderCell->PrepareDispose(view, column, -1);
    delete fHeaderCell;
    fHeaderCell = nullptr;
  }
}

bool VCellColumn::IsDefault() {
  DropEmptyCells();
  return !fCells && !fHeaderCell && !fFooterCell && fWidth == -1 && fMinWidth == -1 && fMaxWidth == -1 && fShown;
}

}  // namespace oldbox
