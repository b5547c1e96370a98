#pragma once
// The process page of the runtime explorer: every language process in a live list, a header row
// per process (state icon, number and name, state in words, run time) and below it a detail row,
// opened and closed by the user, with the process's activity graph and CPU gauge. The pane
// samples the scheduler's figures on its own period and does the explorer's process actions.
//
// Process n (1-based, in the order the pane met them) owns rows 2n-1 (header, 20 pixels) and 2n
// (detail, 0 or 50 pixels); rows are never taken out, a process that ended keeps them.
#include <memory>
#include <vector>

#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/views/VCellView.h"

class TRLed;
class TROscilloscope;
class VQzPictureContainer;

// What the pane keeps of a row.
struct TRElemRowSuiveur {
  bool expanded = false;
  bool header = false;
  bool selected = false;
  oldbox::sLONG processIndex = 1;  // 0-based
  oldbox::sLONG state = 0;
};

class TRPlugIn;

class TRCellView : public oldbox::VCellView {
 public:
  TRCellView(oldbox::VView* parent, TRPlugIn* pane);
  ~TRCellView() override;

  void DoPaintCell(oldbox::VPainter& painter, oldbox::VRegion* region, oldbox::VSplittedPane* pane,
                   oldbox::sLONG column, oldbox::sLONG row, oldbox::sLONG x, oldbox::sLONG y, oldbox::sLONG width,
                   oldbox::sLONG height, bool activePane, oldbox::sLONG pass, bool scaled) override;
  void DoClicInCell(oldbox::VCellScrolledView* view, oldbox::sLONG column, oldbox::sLONG row,
                    oldbox::VClic& click) override;
  // A click at grid x on a row: the triangle (x below 24) or a double click toggles a header's
  // detail row (Alt: every one), any other click selects the header.
  void ClickRow(oldbox::sLONG row, oldbox::sLONG x, bool multiple, bool alt);
  oldbox::sLONG GetSelectedRow() const { return fSelectedRow; }
  void SelectRow(oldbox::sLONG row);
  // The icon the last header row drawn was given (540 + state, 547 aborted), -100 none.
  oldbox::sLONG GetCachedIconState() const { return fIconState; }
  oldbox::sLONG GetCachedIcon() const { return fIcon; }
  // Its width, 0 when its file could not be read.
  oldbox::sLONG GetCachedIconWidth() const;

 private:
  void DrawProcessRow(oldbox::VPainter& painter, const TRElemRowSuiveur& record, oldbox::sLONG x, oldbox::sLONG y,
                      oldbox::sLONG height);

  TRPlugIn* fPane;
  oldbox::sLONG fSelectedRow = 0;
  oldbox::sLONG fIconState = -100;
  oldbox::sLONG fIcon = 0;
  bool fIconAborted = false;
  // Null until a row is drawn; empty when the icon's file is missing (the row then shows none).
  std::unique_ptr<VQzPictureContainer> fIconPicture;
};

class TRPlugIn : public oldbox::VPlugIn {
 public:
  static constexpr oldbox::sLONG kHeaderHeight = 20, kDetailHeight = 50;

  TRPlugIn(oldbox::VObject* owner, const oldbox::VString& name, oldbox::VAreaRecord* area);
  ~TRPlugIn() override;

  // Speed 0 samples every 3 seconds, 1 every 2, 2 and above every second.
  void SetUpdateSpeed(oldbox::sLONG speed);
  oldbox::sLONG GetUpdatePeriod() const { return fUpdatePeriod; }
  oldbox::sLONG GetSelectedProcess() const;
  void SelectProcess(oldbox::sLONG n);
  // Never on the running process (the explorer's own), an ended or an aborted one.
  bool CanDoProcessAction(oldbox::sLONG n, oldbox::sLONG action) const;
  bool DoProcessAction(oldbox::sLONG action);

  void SetSize(oldbox::sLONG width, oldbox::sLONG height, oldbox::sLONG mode) override;
  void Draw(oldbox::VPainter& painter) override;
  void Idle(bool busy) override;
  // The sampling of the period, when it is due.
  void Update();

  TRCellView* GetCellView() const { return fCells; }
  oldbox::sLONG CountShownProcesses() const { return fShownProcesses; }
  TROscilloscope* GetGraph(oldbox::sLONG n) const;
  TRLed* GetGauge(oldbox::sLONG n) const;
  TRElemRowSuiveur* GetRowRecord(oldbox::sLONG row) const;
  oldbox::sLONG CountRows() const { return oldbox::sLONG(fRows.size()); }
  // Opens or closes the detail row of process n (all of them with every).
  void SetExpanded(oldbox::sLONG n, bool expanded, bool every);

 private:
  void AddProcessRows(oldbox::sLONG index);

  TRCellView* fCells = nullptr;
  oldbox::VView* fWidgetParent = nullptr;
  oldbox::uLONG fLastUpdate = 0;
  oldbox::sLONG fColumnMargin = 16;
  oldbox::sLONG fShownProcesses = 0;
  oldbox::sLONG fAppliedGraphWidth = 0;
  oldbox::sLONG fUpdatePeriod = 3;
  std::vector<TROscilloscope*> fGraphs;  // the cell view's children
  std::vector<TRLed*> fGauges;
  std::vector<std::unique_ptr<TRElemRowSuiveur>> fRows;
};
