#pragma once
// A column of a cell view: its width and limits, whether it shows, its vertical group (0 the
// locked columns at the left that never scroll sideways, 1 the scrolling ones), its header and
// footer titles, and the cells of its rows that carry something of their own (VCell).
#include <map>

#include "platform/fenestra/VCell.h"
#include "platform/fundus/VString.h"

namespace nexa {

class VCellColumn : public VRefCountable {
 public:
  VCellColumn();

  GReal GetWidth() const { return fWidth; }
  // Kept between the limits; answers the width taken.
  GReal SetWidth(GReal width);
  // Past the limits: a column stretched to fill its pane.
  void ForceWidth(GReal width) { fWidth = width > 0 ? width : 0; }
  GReal GetMinWidth() const { return fMinWidth; }  // -1: none
  GReal GetMaxWidth() const { return fMaxWidth; }
  void SetWidthLimits(GReal minWidth, GReal maxWidth);
  bool IsVisible() const { return fVisible; }
  void SetVisible(bool visible) { fVisible = visible; }
  sLONG GetGroup() const { return fGroup; }
  void SetGroup(sLONG group) { fGroup = group; }
  bool IsResizable() const { return fResizable; }
  void SetResizable(bool resizable) { fResizable = resizable; }

  const VString& GetHeaderTitle() const { return fHeader; }
  void SetHeaderTitle(const VString& title) { fHeader = title; }
  const VString& GetFooterTitle() const { return fFooter; }
  void SetFooterTitle(const VString& title) { fFooter = title; }

  // The cell of a row (1-based) when it has one; GetOrCreateCell makes it with the factory given.
  VCell* GetCell(sLONG row) const;
  void SetCell(sLONG row, VCell* cell);
  // Rows moved by an insertion or a deletion of rows.
  void InsertRows(sLONG row, sLONG count);
  void DeleteRows(sLONG row, sLONG count);
  // Each cell with a frame, in row order.
  template <class F>
  void ForEachCell(F&& f) const {
    for (const auto& [row, cell] : fCells) f(row, cell.Get());
  }
  // Lets go of the cells' frames without disposing of them (their pane does).
  void ForgetCellFrames();
  void DisposeCells() { fCells.clear(); }

 protected:
  ~VCellColumn() override;

 private:
  GReal fWidth = 80;
  GReal fMinWidth = -1, fMaxWidth = -1;
  bool fVisible = true;
  bool fResizable = true;
  sLONG fGroup = 1;
  VString fHeader, fFooter;
  std::map<sLONG, VRefPtr<VCell>> fCells;
};

}  // namespace nexa
