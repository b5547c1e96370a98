#include "reports/quick_report/editor/CQR_BuilderView.h"

#include <algorithm>
#include <string>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/quick_report/editor/CQR_AutoFormatDelegate.h"

using namespace nexa;

bool CQR_CellSelection::Contains(sLONG column, sLONG line) const {
  const bool inColumns = left == 0 || (left <= column && column <= right);
  if (top == 0) return inColumns;
  return inColumns && top <= line && line <= bottom;
}

sLONG CRulerView::GetHeight(oldbox::VPainter* painter) {
  if (fLineHeight == 0 && painter) {
    oldbox::VStr<31> arial;
    arial.SetCString("Arial", oldbox::kCharSetAnsi);
    painter->SetFontName(arial);
    painter->SetFontSize(7, false);
    fLineHeight = painter->GetLineHeight();
  }
  return (fLineHeight == 0 ? 9 : fLineHeight) + 5;
}

void CRulerView::DrawRuler(oldbox::VPainter& painter, sLONG left, sLONG top, sLONG width, sLONG height, sLONG origin,
                           sLONG unit) {
  painter.SetFillColor(17);
  painter.FillRect(left, top, width, height);
  const sLONG scaleLeft = left + origin, scaleRight = left + width, scaleTop = top + 1;
  const sLONG line = GetHeight(&painter) - 5;
  const sLONG dpi = 72;
  for (sLONG v = 0;; v += unit == 0 ? 50 : 1) {
    sLONG ticks[8] = {};
    const sLONG n = unit == 0 ? 5 : unit == 1 ? 4 : 8;
    for (sLONG k = 0; k < n; ++k)
      ticks[k] = unit == 0 ? scaleLeft + v + 10 * k
                 : unit == 1 ? scaleLeft + sLONG(dpi * (v + 0.25 * k) / 2.54)
                             : scaleLeft + sLONG(dpi * (v + 0.125 * k));
    const std::string label = std::to_string(v);
    if (fDigitWidth == 0) fDigitWidth = 4;
    const sLONG labelWidth = sLONG(label.size()) * fDigitWidth;
    ticks[0] -= labelWidth / 2;
    if (ticks[0] >= scaleRight) break;
    if (v != 0 && ticks[0] + labelWidth < scaleRight) {
      oldbox::VStr<31> text;
      text.SetCString(label.c_str(), oldbox::kCharSetAnsi);
      painter.SetTextPosition(ticks[0], scaleTop + line, true);
      painter.DrawVString(text);
    }
    for (sLONG k = 1; k < n; ++k) {
      if (ticks[k] <= scaleLeft || ticks[k] >= scaleRight) continue;
      const bool tall = unit != 2 && k == n / 2;
      painter.DrawLine(ticks[k], scaleTop + line - (tall ? 5 : 4), ticks[k], scaleTop + line - (tall ? 2 : 3));
    }
  }
}

CQR_BuilderView::CQR_BuilderView(CQR_BuilderPlugin* plugin) : oldbox::VScrolledView(nullptr), fPlugin(plugin) {}

CQR_BuilderView::~CQR_BuilderView() = default;

CQR_Document& CQR_BuilderView::GetDocument() const { return fPlugin->GetDocument(); }

sLONG CQR_BuilderView::GetRulerHeight() { return fRuler.GetHeight(nullptr); }

sLONG CQR_BuilderView::SizeFieldCommand() const {
  const std::string text = fPlugin->GetCommandText(1001).ToUTF8();
  sLONG size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    size = std::min<sLONG>(size * 10 + (c - '0'), 100000);
  }
  return size < 100 ? 2300 + size : 2399;
}

bool CQR_BuilderView::RouteCommand(sLONG command) {
  // The plug-in takes it: its command method first, else the command itself.
  return fPlugin->DoCommand(command);
}

intptr_t CQR_BuilderView::Notify(oldbox::VFrame* sender, sLONG message, void* data) {
  if (message == kEndEntryMessage) {
    // The commit waits for idle time, after the key that ended the entry is handled.
    fPendingCommand = kCommitCommand;
    return 1;
  }
  if (message >= 1) {
    RouteCommand(message);
    return 1;
  }
  return oldbox::VScrolledView::Notify(sender, message, data);
}

void CQR_BuilderView::Idle(bool mouseDown) {
  oldbox::VScrolledView::Idle(mouseDown);
  if (fPendingCommand == 0) return;
  const sLONG command = fPendingCommand;
  fPendingCommand = 0;
  Notify(this, command, nullptr);
}

sLONG CQR_BuilderView::TakeDropTarget() {
  const sLONG target = fPendingTarget != 0 ? fPendingTarget : fLastTarget;
  fPendingTarget = 0;
  return target;
}

bool CQR_BuilderView::DoCommand(sLONG command) {
  switch (command) {
    case 2007:
    case 2008:
    case 2500:
    case 2501:
    case 2504:
      EndTextEdit();
      return fPlugin->DoCommand(command);
    case 2611:
      EndTextEdit();
      ShowAutoFormatDialog(*fPlugin);
      Invalidate(1);
      return true;
    default: return false;
  }
}

void CQR_BuilderView::UpdateCommands() {}

void CQR_BuilderView::EndTextEdit() {
  fEditedColumn = fEditedLine = -1;
}
