#include "reports/quick_report/editor/CQR_BuilderXView.h"

#include <algorithm>
#include <string>
#include <utility>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/quick_report/editor/CQR_BLVColumnArray.h"
#include "reports/quick_report/editor/CQR_ColResizeDragger.h"
#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"

using namespace nexa;

namespace {

// The layout's cell of a cross-table cell: its column and line, from 1.
std::pair<sLONG, sLONG> QrxCellOf(sLONG index) { return {index % 3 + 1, index / 3 + 1}; }

sLONG QrxTotals(const CQR_Document& document, sLONG index) {
  const auto& cells = document.GetLayout().cells;
  const auto found = cells.find(QrxCellOf(index));
  return found == cells.end() ? 0 : found->second.totals;
}

}  // namespace

CQR_BuilderXView::CQR_BuilderXView(CQR_BuilderPlugin* plugin) : CQR_BuilderView(plugin) {}

VString CQR_BuilderXView::GetCellText(sLONG index) const {
  const CQR_Document& document = GetDocument();
  const auto& columns = document.GetColumns();
  const auto reference = [&columns](size_t column) { return column < columns.size() ? columns[column].data : VString(); };
  const auto operations = [](sLONG totals) { return QROperationNames(totals).ToUTF8(); };
  switch (index) {
    case 1: return reference(0);
    case 3: return reference(1);
    case 4: {
      const std::string ops = operations(QrxTotals(document, 4));
      return VString((reference(2).ToUTF8() + (ops.empty() ? "" : ": " + ops)).c_str());
    }
    case 2:
    case 6: {
      const auto& cells = document.GetLayout().cells;
      const auto found = cells.find(QrxCellOf(index));
      return found == cells.end() ? VString() : found->second.text;
    }
    case 5:
    case 7: return VString(operations(QrxTotals(document, index)).c_str());
    // The grand total shows the column totals' statistics while the line totals have some.
    case 8: return QrxTotals(document, 5) ? VString(operations(QrxTotals(document, 7)).c_str()) : VString();
    default: return VString();
  }
}

bool CQR_BuilderXView::DoCommand(sLONG command) {
  CQR_Document& document = GetDocument();
  const sLONG value = fPlugin->GetCommandValue(command);
  if ((command >= 506 && command <= 510) || command == 513) {
    const sLONG bit = command == 513 ? 32 : 1 << (command - 506);
    // Only the data and the two totals keep statistics; the grand total shows those of 7.
    for (sLONG k : {4, 5, 7}) {
      if (!fSelected[size_t(k)]) continue;
      CQR_Cell& cell = document.GetLayout().cells[QrxCellOf(k)];
      cell.totals = value ? (cell.totals | bit) : (cell.totals & ~bit);
    }
  } else if (command == 2605 || command == 3006) {
    auto& columns = document.GetColumns();
    for (sLONG k = 0; k <= 6; ++k) {
      const size_t column = size_t(k % 3);
      if (!fSelected[size_t(k)] || column >= columns.size()) continue;
      columns[column].width = value ? 0 : std::abs(fPlugin->GetColumnWidth(sLONG(column)));
    }
  } else if (command == 2600 || command == 2601 || command == 2602 || command == 2604 || command == 2607 ||
             command == 2608 || command == 3002 || command == 3003) {
    return true;  // nothing of a cross table
  } else {
    return CQR_BuilderView::DoCommand(command);
  }
  Invalidate(1);
  return true;
}

void CQR_BuilderXView::Layout() {
  const CQR_Document& document = GetDocument();
  const auto& columns = document.GetColumns();
  fTotalWidth = fTotalHeight = 0;
  for (size_t c = 0; c < 3; ++c) {
    const sLONG width = c < columns.size() ? columns[c].width : 0;
    // An automatic column is never narrower than 40 pixels.
    fWidths[c] = width >= 1 ? width : std::max<sLONG>(40, c < columns.size() ? QRAutomaticWidth(document, sLONG(c)) : 0);
    fTotalWidth += fWidths[c];
  }
  for (size_t l = 0; l < 3; ++l) {
    fHeights[l] = 19;
    fTotalHeight += fHeights[l];
  }
}

sLONG CQR_BuilderXView::GetColumnWidth(sLONG column) {
  Layout();
  return column >= 0 && column < 3 ? fWidths[size_t(column)] : 0;
}

void CQR_BuilderXView::SetColumnWidth(sLONG column, sLONG width) {
  if (column < 0 || column > 2) return;
  Layout();
  fTotalWidth += width - fWidths[size_t(column)];
  fWidths[size_t(column)] = width;
  SetContentWidth(fTotalWidth, false, 0);
  auto& columns = GetDocument().GetColumns();
  if (size_t(column) < columns.size()) columns[size_t(column)].width = width;
}

void CQR_BuilderXView::GetSelection(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) {
  left = top = right = bottom = -1;
  for (sLONG k = 0; k < 9; ++k) {
    if (!fSelected[size_t(k)]) continue;
    const sLONG c = k % 3 + 1, l = k / 3 + 1;
    left = left < 0 ? c : std::min(left, c);
    top = top < 0 ? l : std::min(top, l);
    right = std::max(right, c);
    bottom = std::max(bottom, l);
  }
}

void CQR_BuilderXView::SetSelection(sLONG left, sLONG top, sLONG, sLONG) {
  if (left >= 1 && left <= 3 && top >= 1 && top <= 3) SelectCell((left - 1) + 3 * (top - 1));
  Invalidate(1);
}

void CQR_BuilderXView::GetInnerBorderChoices(bool& vertical, bool& horizontal) {
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  GetSelection(left, top, right, bottom);
  // In 0-based cell columns and lines.
  vertical = right - 1 != 0 && left - 1 != 2;
  horizontal = bottom - 1 != 0 && top - 1 != 2;
}

bool CQR_BuilderXView::SelectCell(sLONG index) {
  std::array<bool, 9> next = fSelected;
  for (sLONG k = 1; k < 9; ++k) next[size_t(k)] = index == 0 || index == k;
  // The grand total goes with the column totals it shows.
  if (index == 7 || index == 8) next[7] = next[8] = true;
  const bool same = next == fSelected;
  fSelected = next;
  return same;
}

sLONG CQR_BuilderXView::HitTestCell(sLONG x, sLONG y, sLONG& index) const {
  index = -1;
  if (x < 0 || x >= fTotalWidth + 3 || y < 0 || y > fTotalHeight) return 0;
  sLONG line = 0, sum = fHeights[0];
  while (line < 2 && sum < y) sum += fHeights[size_t(++line)];
  sLONG column = 0, left = 0;
  while (column < 2 && left + fWidths[size_t(column)] + 3 < x) left += fWidths[size_t(column++)];
  index = column + 3 * line;
  const sLONG width = fWidths[size_t(column)];
  if (x <= left + 3) return 2;
  return x < left + width - 3 ? 1 : 4;
}

void CQR_BuilderXView::CellRect(sLONG index, sLONG rect[4]) {
  if (index < 0 || index > 8) {
    rect[0] = rect[1] = 0;
    rect[2] = rect[3] = -1;
    return;
  }
  const sLONG c = index % 3, l = index / 3;
  sLONG left = 0, top = 0;
  for (sLONG i = 0; i < c; ++i) left += fWidths[size_t(i)];
  for (sLONG i = 0; i < l; ++i) top += fHeights[size_t(i)];
  rect[0] = left + 1 + (c > 0 ? 1 : 0);
  rect[2] = fWidths[size_t(c)] - (c == 0 ? 1 : 2);
  rect[1] = top + 1 + (l > 0 ? 1 : 0) + GetRulerHeight();
  rect[3] = fHeights[size_t(l)] - (l == 0 ? 1 : 2);
}

sLONG CQR_BuilderXView::TakeDropTarget() {
  const sLONG target = CQR_BuilderView::TakeDropTarget();
  // The noted target is -(cell + 1): the column, line and data references.
  switch (target) {
    case -2: return -1;
    case -4: return -2;
    case -5: return -3;
    default: return 0;
  }
}

bool CQR_BuilderXView::AcceptsDrag(oldbox::VDragger&, sLONG x, sLONG y) {
  Layout();
  sLONG index = -1;
  HitTestCell(x, y - GetRulerHeight(), index);
  if (index < 0) return false;
  fPendingTarget = -(index + 1);
  return index == 1 || index == 3 || index == 4;
}

void CQR_BuilderXView::DragTrack(oldbox::VDragger&, sLONG x, sLONG y, sLONG phase, oldbox::VObject*) {
  if (phase == 1) {
    if (fShownTarget != 0) Invalidate(1);
    fShownTarget = fPendingTarget = 0;
    return;
  }
  sLONG index = -1;
  HitTestCell(x, y - GetRulerHeight(), index);
  const sLONG target = index == 1 || index == 3 || index == 4 ? -(index + 1) : 0;
  if (target == fShownTarget) return;
  fShownTarget = fLastTarget = target;
  fPendingTarget = 0;
  Invalidate(1);
}

void CQR_BuilderXView::Drop(oldbox::VDragger& dragger, sLONG x, sLONG y, oldbox::VObject* info) {
  DragTrack(dragger, x, y, 1, info);
}

bool CQR_BuilderXView::MouseDown(oldbox::VClic& click) {
  Layout();
  sLONG scrollX = 0, scrollY = 0;
  GetScrollPosition(scrollX, scrollY);
  sLONG index = -1;
  const sLONG code = HitTestCell(click.GetX() + scrollX, click.GetY() + scrollY - GetRulerHeight(), index);
  if (code == 1 && (index == 2 || index == 6) && fSelected[size_t(index)] && fPlugin->EditsTextInPlace()) {
    EndTextEdit();
    StartTextEdit(index);
    return true;
  }
  EndTextEdit();
  if (code == 1) {
    SelectCell(index);
  } else if (code == 2 || code == 4) {
    oldbox::VClic at(click.GetX() + scrollX, click.GetY() + scrollY);
    CQR_ColResizeDragger dragger(this, fPlugin, at);
    dragger.TrackMouse(false);
  } else {
    SelectCell(-1);
  }
  Invalidate(1);
  return true;
}

void CQR_BuilderXView::EditorRect(sLONG index, sLONG rect[4]) {
  CellRect(index, rect);
  rect[0] -= 1, rect[1] -= 2, rect[2] += 1, rect[3] += 2;
}

void CQR_BuilderXView::StartTextEdit(sLONG index) {
  SelectCell(index);
  sLONG rect[4];
  EditorRect(index, rect);
  ShowTextEditor(-1, -1, rect, GetCellText(index), VString(), 0, 0);
}

sLONG CQR_BuilderXView::EditedCell() const {
  for (sLONG k = 0; k <= 6; ++k)
    if (fSelected[size_t(k)]) return k;
  return -1;
}

void CQR_BuilderXView::CommitTextEdit() {
  const sLONG index = EditedCell();
  // Only the two titles keep a text; the references and totals show what they are.
  if (index == 2 || index == 6) {
    VString text;
    GetTextEditor()->GetTextAsString(text);
    GetDocument().GetLayout().cells[QrxCellOf(index)].text = text;
  }
  Layout();
}

void CQR_BuilderXView::EndTextEdit() {
  if (IsEditingText()) CommitTextEdit();
  CQR_BuilderView::EndTextEdit();
}

sLONG CQR_BuilderXView::GetCursorID(oldbox::VClic& click) {
  sLONG index = -1;
  const sLONG code = HitTestCell(click.GetX(), click.GetY() - GetRulerHeight(), index);
  if (code == 2 || code == 4) return 9008;
  return (index == 2 || index == 4 || index == 6) && IsCellSelected(index) ? 1 : 0;
}

void CQR_BuilderXView::Draw(oldbox::VPainter& painter) {
  Layout();
  const sLONG ruler = GetRulerHeight();
  painter.SetFillRGB3(236, 236, 236);
  painter.FillRect(0, 0, GetWidth(), GetHeight());
  const bool editing = IsEditingText();
  for (sLONG k = 1; k < 9; ++k) {
    sLONG rect[4];
    CellRect(k, rect);
    painter.SetFillRGB3(255, 255, 255);
    if (k == 1 || k == 3) painter.SetFillRGB3(220, 220, 220);
    painter.FillRect(rect[0], rect[1], rect[2], rect[3]);
    const VString text = GetCellText(k);
    // The cell being edited shows the editor's text instead, drawn below.
    if (!text.IsEmpty() && !(editing && k == EditedCell())) {
      oldbox::VStr<255> legacy;
      legacy.SetUniCString(reinterpret_cast<const oldbox::UniChar*>(text.GetCPointer()));
      painter.DrawStringInRect(legacy, 0, 0, rect[0] + 2, rect[1] + 2, rect[2] - 4, rect[3] - 2, true);
    }
    if (fSelected[size_t(k)]) painter.InvertRect(rect[0], rect[1], rect[2], rect[3]);
  }
  painter.SetLineRGB3(160, 160, 160);
  sLONG x = 0;
  for (sLONG c = 0; c < 3; ++c) {
    x += fWidths[size_t(c)];
    painter.DrawLine(x, ruler, x, ruler + fTotalHeight);
  }
  if (editing) {
    CQR_VFrameTextEdit* editor = GetTextEditor();
    editor->DrawInto(&painter, editor->GetX(), editor->GetY(), editor->GetWidth(), editor->GetHeight(), false);
  }
  fRuler.DrawRuler(painter, 0, 0, GetWidth(), ruler, 0, GetDocument().GetLayout().settings[1]);
}
