#pragma once
// The body pane of a list box and, derived from it, its footer pane: the cells of one group of
// columns. The body pane tells which columns show, and keeps a width asked for a column while
// it is resized until the width is applied once.
#include "platform/fenestra/VCellScrolledView.h"

class VGridScrolledView : public nexa::VCellScrolledView {
 public:
  VGridScrolledView(nexa::VCellView* cellView, nexa::sLONG group);

  // The columns from the pane's horizontal scroll position to its right edge: the first 1 and
  // the last the column count where no column lies there (both 0 without columns).
  void GetColsRange(nexa::sLONG& outFirst, nexa::sLONG& outLast) const;
  // A width asked for the column being resized; -1 none.
  void SetPendingColumn(nexa::sLONG col) { fPendingCol = col; }
  nexa::sLONG GetPendingColumn() const { return fPendingCol; }
  void NoteColumnWidth(nexa::sLONG col, nexa::GReal width);
  // The width goes to the column once; a column past the last keeps it waiting.
  bool ApplyPendingWidth();

 protected:
  VGridScrolledView(nexa::VCellView* cellView, nexa::ECellPaneRole role, nexa::sLONG group);
  ~VGridScrolledView() override;

 private:
  nexa::sLONG fPendingCol = -1;
  nexa::GReal fPendingWidth = -1;
};

class VColFooterScrolledView : public VGridScrolledView {
 public:
  VColFooterScrolledView(nexa::VCellView* cellView, nexa::sLONG group);

 protected:
  ~VColFooterScrolledView() override;
};
