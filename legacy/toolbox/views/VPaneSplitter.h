#pragma once
// A view divided into a grid of panes by horizontal and vertical splits; the panes of a column
// share their horizontal scroll and those of a row their vertical one, so the grid reads as one
// document seen through several windows. One child frame holds and draws every bar; dragging a
// pane's split area makes a split, dragging a bar moves it or, dropped on a neighbour, removes
// it, and a double click removes it.
#include <vector>

#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VMultiSplitBar;
class VSplitArea;
class VSplittedPane;

class VPaneSplitter : public VView {
 public:
  explicit VPaneSplitter(VView* parent);
  ~VPaneSplitter() override;

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Close() override;

  virtual void ScrollPanes(sLONG dx, sLONG dy, sLONG column, sLONG row, sLONG mode, bool adjustVertical,
                           bool adjustHorizontal);
  // A row split cuts row `index` `position` pixels below its top (a column split likewise).
  virtual bool Split(bool isRow, sLONG index, sLONG position, bool adjust, bool fixed);
  virtual sLONG AdjustSplitPosition(bool isRow, sLONG index, sLONG position) {
    (void)isRow, (void)index;
    return position;
  }
  virtual void SplitsChanged() {}
  virtual void UnSplit(bool isRow, sLONG index);
  virtual void GetSplitLimits(sLONG column, sLONG row, sLONG& left, sLONG& top, sLONG& right, sLONG& bottom);
  virtual void SetActivePane(VSplittedPane* pane);

  void InstallFirstPane(VSplittedPane* pane, bool layoutNow);
  void AddPane(VSplittedPane* pane);
  VSplittedPane* GetPane(sLONG column, sLONG row) const;
  bool IsPane(const VFrame* frame) const;
  const std::vector<VSplittedPane*>& GetPanes() const { return fPanes; }
  VSplittedPane* GetActivePane() const { return GetPane(fActiveColumn, fActiveRow); }
  void SetActivePaneAt(sLONG column, sLONG row) { SetActivePane(GetPane(column, row)); }
  bool IsActivePane(const VSplittedPane* pane) const;
  sLONG GetColumnCount() const { return fPaneColumns; }
  sLONG GetRowCount() const { return fPaneRows; }
  VMultiSplitBar* GetSplitBar() const { return fSplitBar; }

  sLONG GetColumnWidth(sLONG column) const;
  sLONG GetRowHeight(sLONG row) const;
  void SetColumnWidth(sLONG column, sLONG width);
  void SetRowHeight(sLONG row, sLONG height);
  sLONG GetBarThickness() const { return fBarThickness; }
  void SetBarThickness(sLONG thickness);
  bool IsColumnFixed(sLONG column) const;
  bool IsRowFixed(sLONG row) const;
  void SetColumnFixed(sLONG column, bool flag);
  void SetRowFixed(sLONG row, bool flag);
  bool IsColumnScrollLocked(sLONG column) const;
  bool IsRowScrollLocked(sLONG row) const;
  void SetColumnScrollLocked(sLONG column, bool flag);
  void SetRowScrollLocked(sLONG row, bool flag);
  void ShowHScrollBars(bool show, bool relayout);
  void ShowVScrollBars(bool show, bool relayout);
  void SetColumnSplitArea(sLONG column, bool show, bool relayout);
  void SetRowSplitArea(sLONG row, bool show, bool relayout);
  bool IsHScrollBarsVisible() const;
  bool IsVScrollBarsVisible() const;
  sLONG GetMinimumPaneMargin() const { return fMinimumMargin; }
  void SetMinimumPaneMargin(sLONG margin) { fMinimumMargin = sWORD(margin); }
  void SetBufferedScrolling(bool flag) { fBufferedScrolling = flag; }

  void LayoutPanes();
  void RelayoutProportionally(sLONG oldWidth, sLONG oldHeight);
  bool DragSplitArea(VSplitArea* area, VClic& click);
  void DragBar(sLONG data);
  void UnSplitAt(sLONG position);
  void BeginDrawBatch();
  void EndDrawBatch();

 protected:
  void ScrollFromPane(VFrame* pane, sLONG dx, sLONG dy);
  // The look's scroll bar thickness (metric 2).
  sLONG ScrollBarThickness() const;
  void RemoveFromPanes(VSplittedPane* pane);

  VMultiSplitBar* fSplitBar = nullptr;
  std::vector<VSplittedPane*> fPanes;
  sWORD fPaneColumns = 0;
  sWORD fPaneRows = 0;
  sWORD fActiveColumn = 0;
  sWORD fActiveRow = 0;
  sWORD fBarThickness = 5;
  sWORD fMinimumMargin = 0;
  VPainter* fHeldPainter = nullptr;
  bool fBufferedScrolling = false;
  uLONG fScrollMode = 2;
};

}  // namespace oldbox
