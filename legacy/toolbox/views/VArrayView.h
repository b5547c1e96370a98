#pragma once
// Legacy arrays side by side as the columns of a list: row i is element i of every column's
// array, and the arrays' current elements are the selection. Boolean arrays draw as check
// boxes, the others as text. The view does not own the arrays. A check list is the array view
// whose first column holds booleans that a click or the space bar toggles.
#include <vector>

#include "legacy/toolbox/views/VScrolledView.h"

namespace oldbox {

class VArrayValue;
class VViewScroller;

class VArrayView : public VScrolledView {
 public:
  VArrayView(VViewScroller* parent, sLONG selectMessage, sLONG activateMessage);
  ~VArrayView() override;

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  sLONG GetVerticalLineStep(bool) override { return fRowHeight; }
  virtual void SetRowHeight(sWORD height);
  virtual bool ColumnClicked(VArrayValue* array, sLONG row, VArrayValue* previousColumn, sLONG previousRow);

  void AddColumn(VArrayValue* array, sWORD width, bool flexible);
  void RemoveColumn(VArrayValue* array);
  void RemoveAllColumns();
  VArrayValue* GetColumnArray(sLONG index) const;
  sWORD GetColumnWidth(sLONG index) const;
  void BeginUpdate() { ++fUpdateLock; }
  void EndUpdate();
  void SetTwoColumns(VArrayValue* first, VArrayValue* second);
  void SelectRow(sLONG row);
  void Recalculate(sLONG mode);
  VArrayValue* GetCurrentColumn() const { return fCurrentColumn; }
  sWORD GetRowHeight() const { return fRowHeight; }

 protected:
  void NotifySelection(VArrayValue* column);

  struct Column {
    VArrayValue* array;
    sWORD width;
    bool flexible;
  };
  std::vector<Column> fColumns;
  VArrayValue* fCurrentColumn = nullptr;
  sLONG fSelectMessage = 0;
  sLONG fActivateMessage = 0;
  sWORD fUpdateLock = 0;
  sWORD fRowHeight = 14;
};

class VCheckList : public VArrayView {
 public:
  using VArrayView::VArrayView;
  sLONG KeyDown(VKeySwitch& key) override;
  bool ColumnClicked(VArrayValue* array, sLONG row, VArrayValue* previousColumn, sLONG previousRow) override;
};

}  // namespace oldbox
