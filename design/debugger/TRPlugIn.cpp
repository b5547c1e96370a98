#include "design/debugger/TRPlugIn.h"

#include <algorithm>

#include "app/base/taskuser.h"
#include "design/debugger/TRLed.h"
#include "design/debugger/TROscilloscope.h"
#include "design/debugger/TRProcessStates.h"
#include "design/debugger/VRuntimeExplorerDelegate.h"
#include "design/VObjectResizeKnob.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VViewSplitter.h"
#include "runtime/QzProcessAPI.h"

using oldbox::sLONG;

namespace {

constexpr sLONG kIconColumn = 40, kGaugeColumn = 45, kTriangleWidth = 24, kTicksPerSecond = 60;

void DrawNexa(oldbox::VPainter& painter, const nexa::VString& text, double x, double y) {
  oldbox::VStr<255> legacy;
  legacy.FromUniBlock(text.GetCPointer(), 0, text.GetLength());
  // Right-aligned text passes a negative x: its width is taken off the right edge.
  painter.SetTextPosition(x < 0 ? -x - painter.GetStringWidth(legacy) : x, y, true);
  painter.DrawVString(legacy);
}

// The scheduler number of process n of the pane, 0 once it has ended.
sLONG SchedulerNumber(sLONG n) {
  const taskuser* entry = MonitoredProcess(n);
  return entry && !entry->IsEnded() ? entry->GetProcessNumber() : 0;
}

}  // namespace

TRCellView::TRCellView(oldbox::VView* parent, TRPlugIn* pane)
    : VCellView(parent, true, false, false, false, 3, 0, false, false, false), fPane(pane) {}

TRCellView::~TRCellView() = default;

void TRCellView::SelectRow(sLONG row) {
  for (sLONG r = 1; r <= fPane->CountRows(); ++r) fPane->GetRowRecord(r)->selected = r == row;
  fSelectedRow = row;
  Invalidate(1);
}

void TRCellView::ClickRow(sLONG row, sLONG x, bool multiple, bool alt) {
  TRElemRowSuiveur* record = fPane->GetRowRecord(row);
  if (!record || !record->header) return;
  if (x < kTriangleWidth || multiple) {
    fPane->SetExpanded(record->processIndex + 1, !record->expanded, alt);
    return;
  }
  SelectRow(row);
}

void TRCellView::DoClicInCell(oldbox::VCellScrolledView*, sLONG, sLONG row, oldbox::VClic& click) {
  ClickRow(row, click.GetX(), click.fClickCount > 1, click.fOption);
}

void TRCellView::DoPaintCell(oldbox::VPainter& painter, oldbox::VRegion*, oldbox::VSplittedPane*, sLONG column,
                             sLONG row, sLONG x, sLONG y, sLONG width, sLONG height, bool, sLONG, bool) {
  const TRElemRowSuiveur* record = fPane->GetRowRecord(row);
  if (!record) return;
  if (record->header && column == 1) {
    if (record->processIndex < CountMonitoredProcesses()) DrawProcessRow(painter, *record, x, y, height);
    return;
  }
  painter.SetBackColor(0);
  if (column != 1) return;  // the graph and the gauge draw themselves
  painter.EraseRect(x, y, width, height);
  if (row < GetCellRowCount()) {
    painter.SetLinePattern(3);
    painter.SetLineWidth(1);
    painter.DrawLine(x + 8, y - 8, x + 8, y + height + 8);
  }
}

void TRCellView::DrawProcessRow(oldbox::VPainter& painter, const TRElemRowSuiveur& record, sLONG x, sLONG y,
                                sLONG height) {
  const sLONG n = record.processIndex + 1;
  const sLONG rowWidth = GetColWidth(1, true) + GetColWidth(2, true) + GetColWidth(3, true);
  const bool aborted = IsMonitoredProcessAborted(n);
  painter.SetThemeFont(5);
  painter.SetBackColor(0);
  painter.EraseRect(x, y, rowWidth, height);
  painter.SetTextColor(10);
  if (record.selected) {
    painter.SetTextColor(0);
    painter.EraseRect(x, y, rowWidth, height);
    painter.InvertRect(x + kIconColumn, y, rowWidth, height);
  } else {
    painter.SetFillColor(0);
    painter.FillRect(x, y, rowWidth, height);
  }
  // The state icon is loaded again only when the state (or the abort, which has an icon of its
  // own whatever the state) differs from the one drawn last.
  if (record.state != fIconState || aborted != fIconAborted || !fIconPicture) {
    fIconState = record.state;
    fIconAborted = aborted;
    fIcon = aborted ? kMonitorAbortedIcon : kMonitorFirstIcon + record.state;
    const nexa::VPicture* picture = GetFormEditorPicture(ProcessStateIconPath(fIcon).ToUTF8());
    fIconPicture = std::make_unique<VQzPictureContainer>(picture ? *picture : nexa::VPicture());
  }
  oldbox::VLookHandler* look = painter.GetLookHandler();
  const sLONG triangle = look ? look->GetMetric(14) : 12;
  painter.DrawThemeFrame(45, record.expanded ? 1 : 0, x + 4, y, triangle, height, nullptr, nullptr);
  painter.SetLinePattern(3);
  painter.SetLineWidth(1);
  painter.DrawLine(x + 8, y + height - 4, x + 8, y + height);
  const sLONG baseline = y + painter.GetFontAscent() + 4;
  sLONG textX = x + 4 + triangle + 2;
  if (const sLONG iconWidth = GetCachedIconWidth(); iconWidth > 0) {
    fIconPicture->DrawWithPainter(painter, x + 4 + triangle + 4, y + 1);
    textX = x + 4 + triangle + 4 + iconWidth + 2;
  }
  painter.SetBold(true);
  painter.SetItalic(aborted);
  nexa::VString text(" (");
  text.AppendLong(n).AppendCString(") ");
  if (const taskuser* entry = MonitoredProcess(n)) text.AppendString(entry->GetName());
  DrawNexa(painter, text, textX, baseline);
  painter.SetBold(false);
  nexa::VString right = ProcessStateLabel(aborted ? -1 : record.state, n);
  const sLONG s = SchedulerNumber(n);
  right.AppendCString("  ").AppendLong(s ? GetProcessTicks(s, nullptr) / kTicksPerSecond : 0).AppendCString(" s  ");
  DrawNexa(painter, right, -(x + rowWidth), baseline);
  painter.SetItalic(false);
}

sLONG TRCellView::GetCachedIconWidth() const {
  return fIconPicture ? std::max<sLONG>(fIconPicture->GetPictureWidth(), 0) : 0;
}

TRPlugIn::TRPlugIn(oldbox::VObject* owner, const oldbox::VString& name, oldbox::VAreaRecord* area)
    : VPlugIn(owner, name, area) {
  RestartMonitoredProcesses();
  fLastUpdate = oldbox::VSystem::GetTicks();
  TRMonitorFigures& figures = MonitorFigures();
  if (GetWidth() - 61 > 0) figures.graphWidth = GetWidth() - 61;
  fAppliedGraphWidth = figures.graphWidth;
  figures.totalCpuRate = 0;
  fCells = new TRCellView(this, this);
  SetContentView(fCells);
  fCells->SetColHeadersVisible(false, true);
  fCells->SetRowHeadersVisible(false, true);
  fCells->SetColWidth(kIconColumn, 1, 0);
  fCells->SetColWidth(figures.graphWidth, 2, 0);
  fCells->SetColWidth(kGaugeColumn, 3, 0);
  oldbox::VSplittedPane* pane = fCells->GetPane(1, 1);
  fWidgetParent = pane ? fCells->GetCellArea(pane) : nullptr;
  if (!fWidgetParent) fWidgetParent = fCells;
  const sLONG count = CountMonitoredProcesses();
  fCells->BeginUpdate();
  for (sLONG k = 0; k < count; ++k) AddProcessRows(k);
  fCells->EndUpdate();
  fCells->DoRowsHeightChanged(0);
  fShownProcesses = count;
  fUpdatePeriod = 3;
}

TRPlugIn::~TRPlugIn() { ForgetProcessStateLabels(); }

void TRPlugIn::AddProcessRows(sLONG k) {
  fCells->AddRows(2, false);
  fCells->SetRowHeight(kHeaderHeight, 2 * k + 1, 0);
  fCells->SetRowHeight(0, 2 * k + 2, 0);
  auto* graph = new TROscilloscope(fWidgetParent, k);
  auto* gauge = new TRLed(fWidgetParent, k);
  auto header = std::make_unique<TRElemRowSuiveur>();
  header->header = true;
  header->processIndex = k;
  auto detail = std::make_unique<TRElemRowSuiveur>();
  detail->processIndex = k;
  fRows.push_back(std::move(header));
  fRows.push_back(std::move(detail));
  fGraphs.push_back(graph);
  fGauges.push_back(gauge);
  fCells->SetCellFrame(fWidgetParent, 2, 2 * k + 2, graph, false, 0);
  fCells->SetCellFrame(fWidgetParent, 3, 2 * k + 2, gauge, false, 0);
}

void TRPlugIn::SetUpdateSpeed(sLONG speed) {
  // A speed of 3 or more would make the period 0 or less: the pane would sample at every idle
  // call and count each as a second.
  fUpdatePeriod = std::clamp<sLONG>(3 - speed, 1, 3);
}

sLONG TRPlugIn::GetSelectedProcess() const { return (fCells->GetSelectedRow() + 1) / 2; }

void TRPlugIn::SelectProcess(sLONG n) {
  if (n >= 1 && 2 * n - 1 <= CountRows()) fCells->SelectRow(2 * n - 1);
}

bool TRPlugIn::CanDoProcessAction(sLONG n, sLONG action) const {
  if (n < 1 || n > fShownProcesses) return false;
  const sLONG number = SchedulerNumber(n);
  return number > 0 && ::CanDoProcessAction(number, action);
}

bool TRPlugIn::DoProcessAction(sLONG action) {
  const sLONG n = GetSelectedProcess();
  if (n < 1 || !CanDoProcessAction(n, action)) return false;
  return ::DoProcessAction(SchedulerNumber(n), action);
}

TROscilloscope* TRPlugIn::GetGraph(sLONG n) const {
  return n >= 1 && n <= sLONG(fGraphs.size()) ? fGraphs[size_t(n - 1)] : nullptr;
}

TRLed* TRPlugIn::GetGauge(sLONG n) const {
  return n >= 1 && n <= sLONG(fGauges.size()) ? fGauges[size_t(n - 1)] : nullptr;
}

TRElemRowSuiveur* TRPlugIn::GetRowRecord(sLONG row) const {
  return row >= 1 && row <= CountRows() ? fRows[size_t(row - 1)].get() : nullptr;
}

void TRPlugIn::SetExpanded(sLONG n, bool expanded, bool every) {
  for (sLONG k = 1; k <= fShownProcesses; ++k) {
    if (!every && k != n) continue;
    GetRowRecord(2 * k - 1)->expanded = expanded;
    GetRowRecord(2 * k)->expanded = expanded;
    fCells->SetRowHeight(expanded ? kDetailHeight : 0, 2 * k, 0);
  }
  fCells->DoRowsHeightChanged(1);
  fCells->Invalidate(1);
}

void TRPlugIn::SetSize(sLONG width, sLONG height, sLONG mode) {
  VPlugIn::SetSize(width, height, mode);
  if (!fCells) return;
  const sLONG graphWidth = width - fColumnMargin - 85;
  if (graphWidth <= 0) return;
  MonitorFigures().graphWidth = graphWidth;
  if (graphWidth != fAppliedGraphWidth) {
    fCells->SetColWidth(graphWidth, 2, 1);
    fAppliedGraphWidth = graphWidth;
  }
}

void TRPlugIn::Draw(oldbox::VPainter&) {}

void TRPlugIn::Idle(bool busy) {
  if (!busy) Update();
}

void TRPlugIn::Update() {
  const oldbox::uLONG now = oldbox::VSystem::GetTicks();
  if (sLONG(now - fLastUpdate) <= fUpdatePeriod * kTicksPerSecond) return;
  TRMonitorFigures& figures = MonitorFigures();
  figures.elapsedSeconds = std::max<sLONG>(1, sLONG(now - fLastUpdate) / kTicksPerSecond);
  fLastUpdate = now;
  figures.totalCpuRate = 0;
  const sLONG count = CountMonitoredProcesses();
  if (count > fShownProcesses) {
    for (sLONG k = fShownProcesses; k < count; ++k) AddProcessRows(k);
    fCells->DoRowsHeightChanged(0);
    fCells->Invalidate(1);
    fShownProcesses = count;
  }
  for (sLONG n = 1; n <= fShownProcesses; ++n) {
    TROscilloscope* graph = GetGraph(n);
    TRLed* gauge = GetGauge(n);
    TRElemRowSuiveur* header = GetRowRecord(2 * n - 1);
    const sLONG s = SchedulerNumber(n);
    // Each row its own state: a process no longer there is not sampled and shows none.
    sLONG state = kMonitorNoProcess;
    const sLONG cpu = s ? GetProcessTicks(s, nullptr) : graph->GetPreviousTime();
    if (s != 0) {
      const sLONG rate = graph->RateSince(cpu, figures.elapsedSeconds);
      // After a long stall the ring is filled once; older samples would be overwritten anyway.
      const sLONG samples = std::min(figures.elapsedSeconds, TROscilloscope::kRingSize);
      for (sLONG i = 0; i < samples; ++i) {
        state = GetProcessState(s);
        graph->AddSample(state, rate);
      }
      figures.totalCpuRate += rate;
      gauge->SetValue(rate);
    } else {
      gauge->SetValue(0);
    }
    header->state = state;
    if (header->expanded) {
      graph->Invalidate(1);
      gauge->Invalidate(1);
    }
    graph->SetPreviousTime(cpu);
  }
  fCells->Invalidate(1);
}
