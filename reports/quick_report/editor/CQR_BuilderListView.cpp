#include "reports/quick_report/editor/CQR_BuilderListView.h"

#include <algorithm>
#include <string>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/quick_report/editor/CQRBreakSpacingDelegate.h"
#include "reports/quick_report/editor/CQRCellBorderDelegate.h"
#include "reports/quick_report/editor/CQR_ColResizeDragger.h"
#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"

using namespace nexa;

namespace {

// The justifications of the style commands 503, 504 and 505.
constexpr sLONG kQrlJustifications[] = {10, 11, 9};

void QrlDrawText(oldbox::VPainter& painter, const VString& text, const sLONG rect[4]) {
  oldbox::VStr<255> legacy;
  legacy.SetUniCString(reinterpret_cast<const oldbox::UniChar*>(text.GetCPointer()));
  painter.DrawStringInRect(legacy, 0, 0, rect[0] + 2, rect[1] + 2, rect[2] - 4, rect[3] - 2, true);
}

// The statistics a break cell shows, by name.
VString QrlOperationNames(const CQR_Document& document, sLONG column, sLONG line) {
  const auto& cells = document.GetLayout().cells;
  const auto found = cells.find({column, QRRowOfLine(document, line)});
  return found == cells.end() ? VString() : QROperationNames(found->second.totals);
}

}  // namespace

CQR_BuilderListView::CQR_BuilderListView(CQR_BuilderPlugin* plugin) : CQR_BuilderView(plugin) {}

void CQR_BuilderListView::Refresh() {
  fGrid.Rebuild(GetDocument(), fSelection);
}

sLONG CQR_BuilderListView::GetColumnWidth(sLONG column) {
  const CQR_BLVColumn* grid = fGrid.GetColumn(column);
  return grid ? grid->GetWidth() : 0;
}

void CQR_BuilderListView::SetColumnWidth(sLONG column, sLONG width) {
  if (column < 1 || column >= fGrid.ColumnCount()) return;
  fGrid.GetColumn(column)->SetWidth(width);
  auto& columns = GetDocument().GetColumns();
  if (size_t(column) <= columns.size()) columns[size_t(column - 1)].width = width;
}

void CQR_BuilderListView::GetInnerBorderChoices(bool& vertical, bool& horizontal) {
  vertical = false;
  horizontal = fSelection.bottom > 1 && fSelection.top + 1 < fGrid.LineCount();
}

bool CQR_BuilderListView::SelectRange(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  Refresh();
  if (left < -1 || top < -1 || right < left || bottom < top || right >= fGrid.ColumnCount() || bottom >= fGrid.LineCount())
    return false;
  fSelection.SetRange(left, top, right, bottom);
  fGrid.ApplySelection(fSelection);
  Invalidate(1);
  return true;
}

void CQR_BuilderListView::GetSelection(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) {
  left = fSelection.left, top = fSelection.top, right = fSelection.right, bottom = fSelection.bottom;
}

void CQR_BuilderListView::SetSelection(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  SelectRange(left, top, right, bottom);
}

sLONG CQR_BuilderListView::ClickCell(sLONG x, sLONG y, bool normal, sLONG clickCount, sLONG& column, sLONG& line) {
  Refresh();
  sLONG code = fGrid.HitTest(x, y - GetRulerHeight(), column, line);
  if (!normal && code != CQR_BLVColumnArray::kInside) code = CQR_BLVColumnArray::kOutside;
  if (code == CQR_BLVColumnArray::kInside) {
    if (normal && clickCount > 1 && line == 0) {
      Notify(this, 2603, nullptr);
      return code;
    }
    if (normal && fSelection.IsCell(column, line) && column >= 1 && line >= 1 && fPlugin->EditsTextInPlace()) {
      EndTextEdit();
      StartTextEdit(column, line);
      return code;
    }
    EndTextEdit();
    fSelection.SetCell(column, line);
    fGrid.ApplySelection(fSelection);
    Invalidate(1);
    return code;
  }
  EndTextEdit();
  if (normal && (code == CQR_BLVColumnArray::kLeftEdge || code == CQR_BLVColumnArray::kRightEdge)) {
    oldbox::VClic click(x, y);
    CQR_ColResizeDragger dragger(this, fPlugin, click);
    dragger.TrackMouse(false);
    return code;
  }
  if (!fSelection.IsEmpty()) {
    fSelection.Clear();
    fGrid.ApplySelection(fSelection);
    Invalidate(1);
  }
  return code;
}

void CQR_BuilderListView::EditorRect(sLONG column, sLONG line, bool scroll, sLONG rect[4]) {
  fGrid.CellRect(column, line, rect);
  rect[0] += 2;
  rect[1] += GetRulerHeight();
  sLONG scrollX = 0, scrollY = 0;
  GetScrollPosition(scrollX, scrollY);
  // A view not laid out yet (its area not drawn yet) has no visible part to keep the editor in.
  if (GetWidth() <= 0 || GetHeight() <= 0) return;
  if (scroll) {
    sLONG toX = scrollX, toY = scrollY;
    if (rect[0] + rect[2] > scrollX + GetWidth()) toX = rect[0];
    if (rect[1] + rect[3] > scrollY + GetHeight()) toY = rect[1] + rect[3] - GetHeight();
    if (toX != scrollX || toY != scrollY) {
      ScrollTo(toX, toY, false, 0);
      GetScrollPosition(scrollX, scrollY);
    }
  }
  rect[2] = std::max<sLONG>(0, std::min(rect[2], scrollX + GetWidth() - rect[0]));
  rect[3] = std::max<sLONG>(0, std::min(rect[3], scrollY + GetHeight() - rect[1]));
}

bool CQR_BuilderListView::StartTextEdit(sLONG column, sLONG line) {
  CQR_BLVColumn* grid = fGrid.GetColumn(column);
  CQR_BLVCell* cell = grid ? grid->GetCell(line) : nullptr;
  if (!cell) return false;
  const CQR_Document& document = GetDocument();
  // The detail line edits the display format of the column's data: a column without data has none.
  if (cell->GetKind() == CQR_BLVCell::kData && document.GetColumns()[size_t(column - 1)].data.IsEmpty()) return false;
  sLONG rect[4];
  EditorRect(column, line, true, rect);
  CQR_FontInfo font;
  const bool styled = cell->GetStyle(document, column, line, font);
  VString fontName;
  if (styled) fontName = font.fontName;
  ShowTextEditor(column, line, rect, cell->GetText(document, column, line), fontName, styled ? font.size : 0,
                 styled ? font.style : 0);
  return true;
}

void CQR_BuilderListView::CommitTextEdit() {
  CQR_BLVColumn* grid = fGrid.GetColumn(fEditedColumn);
  CQR_BLVCell* cell = grid ? grid->GetCell(fEditedLine) : nullptr;
  if (!cell || !GetTextEditor()) return;
  VString text;
  GetTextEditor()->GetTextAsString(text);
  cell->SetText(GetDocument(), fEditedColumn, fEditedLine, text);
  Refresh();
  fGrid.Layout(GetDocument());
}

void CQR_BuilderListView::EndTextEdit() {
  if (IsEditingText()) CommitTextEdit();
  CQR_BuilderView::EndTextEdit();
}

bool CQR_BuilderListView::MouseDown(oldbox::VClic& click) {
  sLONG column = -1, line = -1;
  sLONG x = 0, y = 0;
  GetScrollPosition(x, y);
  ClickCell(click.GetX() + x, click.GetY() + y, true, click.fClickCount, column, line);
  return true;
}

sLONG CQR_BuilderListView::GetCursorID(oldbox::VClic& click) {
  sLONG column = -1, line = -1;
  const sLONG code = fGrid.HitTest(click.GetX(), click.GetY() - GetRulerHeight(), column, line);
  if (code == CQR_BLVColumnArray::kLeftEdge || code == CQR_BLVColumnArray::kRightEdge) return 9008;
  return fSelection.IsCell(column, line) ? 1 : 0;
}

void CQR_BuilderListView::NoteDropTarget(sLONG x, sLONG y) {
  Refresh();
  fPendingTarget = fGrid.DropColumn(x, y - GetRulerHeight());
}

bool CQR_BuilderListView::AcceptsDrag(oldbox::VDragger&, sLONG x, sLONG y) {
  NoteDropTarget(x, y);
  return true;
}

void CQR_BuilderListView::DragTrack(oldbox::VDragger&, sLONG x, sLONG y, sLONG phase, oldbox::VObject*) {
  if (phase == 1) {
    if (fShownTarget != 0) Invalidate(1);
    fShownTarget = 0;
    return;
  }
  const sLONG target = fGrid.DropColumn(x, y - GetRulerHeight());
  if (target == fShownTarget) return;
  fShownTarget = fLastTarget = fPendingTarget = target;
  Invalidate(1);
}

void CQR_BuilderListView::Drop(oldbox::VDragger& dragger, sLONG x, sLONG y, oldbox::VObject* info) {
  DragTrack(dragger, x, y, 1, info);
}

intptr_t CQR_BuilderListView::Notify(oldbox::VFrame* sender, sLONG message, void* data) {
  if (message == 1001) message = SizeFieldCommand();
  if (message == 2602 && fSelection.left == 0) message = 2607;
  if (message == 2607) fPlugin->SetCommandValue(2602, fPlugin->GetCommandValue(2607));
  if (message == kCommitCommand) {
    EndTextEdit();
    return 1;
  }
  return CQR_BuilderView::Notify(sender, message, data);
}

bool CQR_BuilderListView::DoCommand(sLONG command) {
  CQR_Document& document = GetDocument();
  Refresh();
  const sLONG value = fPlugin->GetCommandValue(command);
  bool changed = false;
  if (command >= 500 && command <= 502) {
    const sLONG bit = 1 << (command - 500);
    changed = fGrid.ApplyStyle(document, VString(), -1, value ? bit : 0, value ? 0 : bit, -1000, -1, -2, -2);
  } else if (command >= 503 && command <= 505) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 0, kQrlJustifications[command - 503], -1, -2, -2);
  } else if (command == 512) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 0, 0, -1, -2, -2);
  } else if (command == 511) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 7, -1000, -1, -2, -2);
  } else if ((command >= 506 && command <= 510) || command == 513) {
    const sLONG bit = command == 513 ? 32 : 1 << (command - 506);
    fGrid.ApplyOperations(document, value ? bit : 0, value ? 0 : bit);
    changed = true;
  } else if (command == 1000) {
    changed = fGrid.ApplyStyle(document, fPlugin->GetCommandText(1000), -1, 0, 0, -1000, -1, -2, -2);
  } else if (command == 1002) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 0, -1000, value, -2, -2);
  } else if (command == 1003) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 0, -1000, -1, value, -2);
  } else if (command == 1005) {
    changed = fGrid.ApplyStyle(document, VString(), -1, 0, 0, -1000, -1, -2, value);
  } else if (command >= 2300 && command <= 2399) {
    changed = fGrid.ApplyStyle(document, VString(), command - 2300, 0, 0, -1000, -1, -2, -2);
  } else if (command == 2601) {
    fGrid.DeleteSelectedColumns(document);
    fSelection.Clear();
    Refresh();
    changed = true;
  } else if (command == 2605 || command == 3006) {
    for (sLONG c = std::max<sLONG>(fSelection.left, 1); c <= fSelection.right && c < fGrid.ColumnCount(); ++c)
      fPlugin->SetColumnWidth(c - 1, value ? -1 : std::abs(fPlugin->GetColumnWidth(c - 1)));
    changed = true;
  } else if (command == 2606) {
    for (sLONG c = std::max<sLONG>(fSelection.left, 1); c <= fSelection.right && c < fGrid.ColumnCount(); ++c)
      document.GetColumns()[size_t(c - 1)].format = fPlugin->GetCommandText(2606);
    changed = true;
  } else if (command == 2602 || command == 2604) {
    for (sLONG c = std::max<sLONG>(fSelection.left, 1); c <= fSelection.right && c < fGrid.ColumnCount(); ++c) {
      CQR_Column& column = document.GetColumns()[size_t(c - 1)];
      if (command == 2602) column.hidden = value != 0;
      else column.repeated = value != 0;
    }
    changed = command == 2602;
  } else if (command == 2609) {
    if (fSelection.IsEmpty()) return true;
    // The lines of every chosen cell (columns 1 and on, lines 1 and on), merged: those the
    // cells do not share show as mixed and stay each cell's own.
    const sLONG left = std::max<sLONG>(fSelection.left, 1), top = std::max<sLONG>(fSelection.top, 1);
    const sLONG right = fSelection.left == 0 ? fGrid.ColumnCount() - 1 : fSelection.right;
    const sLONG bottom = fSelection.top == 0 ? fGrid.LineCount() - 1 : fSelection.bottom;
    if (left > right || top > bottom) return true;
    auto& lines = document.GetLayout().lines;
    const auto borderOf = [&](sLONG c, sLONG l) {
      const auto found = lines.find({c, QRRowOfLine(document, l)});
      return found == lines.end() ? CQR_Border{} : found->second;
    };
    CQR_Border merged = borderOf(left, top);
    for (sLONG c = left; c <= right; ++c)
      for (sLONG l = top; l <= bottom; ++l) QRMarkDiffering(merged, borderOf(c, l));
    bool vertical = false, horizontal = false;
    GetInnerBorderChoices(vertical, horizontal);
    if (!ShowCellBorderDialog(merged, vertical, horizontal)) return true;
    for (sLONG c = left; c <= right; ++c)
      for (sLONG l = top; l <= bottom; ++l) {
        CQR_Border border = borderOf(c, l);
        QRApplyBorder(border, merged, false);
        lines[{c, QRRowOfLine(document, l)}] = border;
      }
    changed = true;
  } else if (command == 2610) {
    // The spacing after the chosen break line (not the title, detail or total lines).
    auto& layout = document.GetLayout();
    const sLONG level = fSelection.top - 3, sorts = sLONG(layout.sortLevels.size());
    if (fSelection.left != 0 || level < 0 || level >= sorts) return true;
    sWORD value = sWORD(document.GetBreakSpacing(level));
    if (!ShowBreakSpacingDialog(value)) return true;
    layout.levelValues.resize(size_t(sorts), 0);
    layout.levelValues[size_t(sorts - 1 - level)] = value;
    changed = true;
  } else if (command == 2607) {
    for (sLONG l = std::max<sLONG>(fSelection.top, 1); l <= fSelection.bottom && l < fGrid.LineCount(); ++l)
      document.GetLayout().rowFlags[QRRowOfLine(document, l)] = fPlugin->GetCommandValue(2602) == 0;
    changed = true;
  } else {
    return CQR_BuilderView::DoCommand(command);
  }
  if (changed) {
    Refresh();
    Invalidate(1);
  }
  return true;
}

void CQR_BuilderListView::UpdateCommands() {
  CQR_BuilderView::UpdateCommands();
  Refresh();
  SetContentHeight(GetRulerHeight() + fGrid.GetTotalHeight(), false, 0);
  SetContentWidth(fGrid.GetTotalWidth(), false, 0);
}

void CQR_BuilderListView::Draw(oldbox::VPainter& painter) {
  const CQR_Document& document = GetDocument();
  Refresh();
  const sLONG ruler = GetRulerHeight();
  sLONG scrollX = 0, scrollY = 0;
  GetScrollPosition(scrollX, scrollY);
  painter.SetFillRGB3(236, 236, 236);
  painter.FillRect(scrollX, scrollY, GetWidth(), GetHeight());
  const bool editing = IsEditingText();
  for (sLONG c = 0; c < fGrid.ColumnCount(); ++c) {
    const CQR_BLVColumn* column = fGrid.GetColumn(c);
    for (sLONG l = 0; l < fGrid.LineCount(); ++l) {
      sLONG rect[4];
      fGrid.CellRect(c, l, rect);
      rect[1] += ruler;
      const CQR_BLVCell* cell = column->GetCell(l);
      VString text;
      if (cell->GetKind() == CQR_BLVCell::kReference && c >= 1) text = document.GetColumns()[size_t(c - 1)].data;
      else if (cell->GetKind() == CQR_BLVCell::kLineHeader) text = QRLineLabel(document, l);
      else text = cell->GetText(document, c, l);
      if (cell->GetKind() == CQR_BLVCell::kBreak && text.IsEmpty()) text = QrlOperationNames(document, c, l);
      painter.SetFillRGB3(255, 255, 255);
      if (c == 0 || l == 0) painter.SetFillRGB3(220, 220, 220);
      painter.FillRect(rect[0] + 1, rect[1] + 1, rect[2] - 1, rect[3] - 1);
      // The cell being edited shows the editor's text instead, drawn below.
      if (editing && c == fEditedColumn && l == fEditedLine) continue;
      if (!text.IsEmpty()) QrlDrawText(painter, text, rect);
      if (cell->selected) painter.InvertRect(rect[0], rect[1], rect[2], rect[3]);
    }
  }
  painter.SetLineRGB3(160, 160, 160);
  for (sLONG c = 1; c <= fGrid.ColumnCount(); ++c) {
    const sLONG x = fGrid.ColumnLeft(c) - 1;
    painter.DrawLine(x, ruler, x, ruler + fGrid.GetTotalHeight());
  }
  if (editing) {
    CQR_VFrameTextEdit* editor = GetTextEditor();
    editor->DrawInto(&painter, editor->GetX(), editor->GetY(), editor->GetWidth(), editor->GetHeight(), false);
  }
  fRuler.DrawRuler(painter, 0, scrollY, GetWidth() + scrollX, ruler, fGrid.ColumnLeft(1), document.GetLayout().settings[1]);
}
