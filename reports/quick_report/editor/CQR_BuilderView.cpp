#include "reports/quick_report/editor/CQR_BuilderView.h"

#include <algorithm>
#include <string>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/quick_report/editor/CQR_AutoFormatDelegate.h"
#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"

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

namespace {

// One line that scrolls sideways, enabled, hidden until a cell is edited.
constexpr nexa::uLONG kQrvEditorOptions = 0x10 | 0x20000 | 0x200000;
constexpr nexa::uLONG kQrvEditing = 0x40000;

}  // namespace

CQR_BuilderView::CQR_BuilderView(CQR_BuilderPlugin* plugin) : oldbox::VScrolledView(nullptr), fPlugin(plugin) {}

CQR_BuilderView::~CQR_BuilderView() {
  // The editor goes first, while this view can still hear that its child goes.
  delete fTextEdit;
  fTextEdit = nullptr;
}

bool CQR_BuilderView::IsEditingText() const { return fTextEdit && fTextEdit->GetProperty(kQrvEditing); }

void CQR_BuilderView::ShowTextEditor(sLONG column, sLONG line, const sLONG rect[4], const VString& text,
                                     const VString& fontName, sLONG size, sLONG style) {
  // Made at the first edit, once: the reports methods make without a window never edit, and
  // keep no text engine until the program's end.
  if (!fTextEdit) fTextEdit = new CQR_VFrameTextEdit(this, kQrvEditorOptions, 0, 0, 10, 10);
  PlaceTextEditor(rect);
  fTextEdit->SetTextFromString(text);
  if (!fontName.IsEmpty()) fTextEdit->SetFontName(fontName.ToUTF8().c_str(), 0);
  // The cell's size as pixels of the screen, which the engine takes in points of the screen.
  if (size > 0) fTextEdit->SetFontSize(CQR_VFrameTextEdit::PixelsToPoints(CQR_VFrameTextEdit::PointsToPixels(size)), 0);
  fTextEdit->SetBold((style & 1) != 0, 0);
  fTextEdit->SetItalic((style & 2) != 0, 0);
  fTextEdit->SetUnderline((style & 4) != 0, 0);
  fTextEdit->SelectAll();
  fTextEdit->SetProperty(kQrvEditing, true);
  fTextEdit->SetHidden(false);
  fEditedColumn = column, fEditedLine = line;
  fTextEdit->RequestFocus();
  // The view is drawn in its area, which has the keys while a cell is edited.
  fTextEdit->SetEngineFocused(true);
  Invalidate(1);
}

bool CQR_BuilderView::PlaceTextEditor(const sLONG rect[4]) {
  if (!fTextEdit || (fTextEdit->GetX() == rect[0] && fTextEdit->GetY() == rect[1] &&
                     fTextEdit->GetWidth() == rect[2] && fTextEdit->GetHeight() == rect[3]))
    return false;
  fTextEdit->SetPosition(rect[0], rect[1], 0);
  fTextEdit->SetSize(std::max<sLONG>(rect[2], 1), std::max<sLONG>(rect[3], 1), 0);
  return true;
}

bool CQR_BuilderView::EditKey(UniChar character, sWORD modifiers) {
  if (!IsEditingText()) return false;
  if (character == 27) CancelTextEdit();
  else fTextEdit->HandleCharacter(character, modifiers);
  Invalidate(1);
  return true;
}

bool CQR_BuilderView::EditCommand(sLONG command) {
  if (!IsEditingText()) return false;
  fTextEdit->Notify(nullptr, command, nullptr);
  Invalidate(1);
  return true;
}

void CQR_BuilderView::CancelTextEdit() { CQR_BuilderView::EndTextEdit(); }

bool CQR_BuilderView::EditorContextClick(sLONG x, sLONG y) {
  if (!IsEditingText()) return false;
  sLONG scrollX = 0, scrollY = 0;
  GetScrollPosition(scrollX, scrollY);
  x += scrollX, y += scrollY;
  if (x < fTextEdit->GetX() || y < fTextEdit->GetY() || x >= fTextEdit->GetX() + fTextEdit->GetWidth() ||
      y >= fTextEdit->GetY() + fTextEdit->GetHeight())
    return false;
  oldbox::VClic click(x - fTextEdit->GetX(), y - fTextEdit->GetY());
  click.fRightButton = true;
  fTextEdit->ContextClick(click);
  Invalidate(1);
  return true;
}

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
  if (IsEditingText()) {
    if (fTextEdit->IsFocused()) fTextEdit->LoseFocus(nullptr);
    fTextEdit->SetEngineFocused(false);
    fTextEdit->SetProperty(kQrvEditing, false);
    fTextEdit->SetHidden(true);
    Invalidate(1);
  }
  fEditedColumn = fEditedLine = -1;
}
