#pragma once
// What a grid keeps per position, row and column, only while it differs from the grid's
// defaults: a cell holds the frames that show one position (one per pane), a row record its
// height, limits, shown flag and header cell, a column record the same with its header and
// footer cells and its body cells by row. Rows count from 1; a column's header is row -1, its
// footer row -2, a row's header column -1.
#include "legacy/toolbox/collections/VChainList.h"
#include "legacy/toolbox/collections/VIndexedList.h"

namespace oldbox {

class VCellView;
class VFrame;
class VView;

class VCell : public VObject {
 public:
  VCell() = default;
  // Frames still listed are not deleted: PrepareDispose deletes them beforehand.
  ~VCell() override = default;
  VCell(const VCell&) = delete;
  VCell& operator=(const VCell&) = delete;

  virtual bool CanBeDeleted() const { return fFrames.IsEmpty(); }
  virtual void DoAttach(VCellView* view, sLONG column, sLONG row) { (void)view, (void)column, (void)row; }
  virtual void DoDetach(VCellView* view, sLONG column, sLONG row) { (void)view, (void)column, (void)row; }
  virtual void DoPrepareDispose(VCellView* view, sLONG column, sLONG row) { (void)view, (void)column, (void)row; }

  void AddFrame(VFrame* frame) { fFrames.AddTail(frame); }
  bool HasFrame(VFrame* frame) const { return fFrames.IndexOf(frame) > 0; }
  // Out of the list, not deleted.
  void RemoveFrame(VFrame* frame) { fFrames.Remove(frame, true); }
  // The first frame whose parent is the view: the cell's frame in that pane.
  VFrame* GetFrameIn(const VView* view) const;
  void Attach(VCellView* view, sLONG column, sLONG row) { DoAttach(view, column, row); }
  void Detach(VCellView* view, sLONG column, sLONG row) { DoDetach(view, column, row); }
  void DisposeFrames();
  void ForgetFrames() { fFrames.RemoveAll(true); }
  void PrepareDispose(VCellView* view, sLONG column, sLONG row);
  const VChainListOf<VFrame*>& GetFrames() const { return fFrames; }

 private:
  VChainListOf<VFrame*> fFrames;
};

class VCellRow : public VObject {
 public:
  explicit VCellRow(sWORD height) : fHeight(height) {}
  ~VCellRow() override { delete fHeaderCell; }
  VCellRow(const VCellRow&) = delete;
  VCellRow& operator=(const VCellRow&) = delete;

  void SetShown(bool flag) { fShown = flag; }
  bool IsDefault() const { return !fHeaderCell && fHeight == -1 && fMinHeight == -1 && fMaxHeight == -1 && fShown; }
  // The previous header cell is deleted.
  void SetHeaderCell(VCell* cell);
  VCell* GetHeaderCell() const { return fHeaderCell; }
  // The frame out of the header cell (not deleted); an emptied cell goes. False when not there.
  bool RemoveFrame(VFrame* frame);
  void ForgetCellFrames();
  void PrepareDispose(VCellView* view, sLONG row);

  bool fShown = true;
  VCell* fHeaderCell = nullptr;
  sWORD fHeight = -1;
  sWORD fMinHeight = -1;
  sWORD fMaxHeight = -1;
};

class VCellColumn : public VObject {
 public:
  explicit VCellColumn(sWORD width) : fWidth(width) {}
  ~VCellColumn() override;
  VCellColumn(const VCellColumn&) = delete;
  VCellColumn& operator=(const VCellColumn&) = delete;

  void SetShown(bool flag) { fShown = flag; }
  void SetHeaderCell(VCell* cell);
  void SetFooterCell(VCell* cell);
  VCell* GetHeaderCell() const { return fHeaderCell; }
  VCell* GetFooterCell() const { return fFooterCell; }
  VIndexedList* GetCellsList() const { return fCells; }
  sLONG GetCellCount() const { return fCells ? fCells->GetCount() : 0; }
  VCell* GetCellAt(sLONG row) const;
  // The list is made with (or grown to) the capacity; the cell replaced is not deleted.
  void SetCellAt(VCell* cell, sLONG row, sLONG capacity);
  void RemoveCellIfUnused(sLONG row);
  void InsertRows(sLONG firstRow, sLONG count);
  void DeleteRows(VCellView* view, sLONG column, sLONG firstRow, sLONG count);
  sLONG FindRowOfFrame(VFrame* frame) const;
  void GetCellAbove(sLONG row, VCell*& cell, sLONG& cellRow) const;
  void GetCellBelow(sLONG row, VCell*& cell, sLONG& cellRow) const;
  bool RemoveFrame(VFrame* frame);
  void ForgetCellFrames();
  void DisposeCells(VCellView* view, sLONG column);
  // An empty cells list goes first.
  bool IsDefault();

  sWORD fWidth = -1;
  sWORD fMinWidth = -1;
  sWORD fMaxWidth = -1;
  bool fShown = true;
  VCell* fHeaderCell = nullptr;
  VCell* fFooterCell = nullptr;
  VIndexedList* fCells = nullptr;

 private:
  void DropEmptyCells();
};

}  // namespace oldbox
