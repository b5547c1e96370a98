#include "reports/quick_report/editor/CQR_BLVColumnArray.h"

#include <algorithm>
#include <string>

#include "reports/CQR_Document.h"
#include "reports/quick_report/editor/CQR_BuilderView.h"

using namespace nexa;

namespace {

// Without a painter the editor measures as its 7-point theme font and the cells' fonts would:
// about 0.6 of the size per character and the size + 4 a line.
constexpr sLONG kQrgThemeSize = 11;

const CQR_Column* QrgColumn(const CQR_Document& document, sLONG column) {
  const auto& columns = document.GetColumns();
  return column >= 1 && size_t(column) <= columns.size() ? &columns[size_t(column - 1)] : nullptr;
}

sLONG QrgLineHeight(sLONG size) { return std::max<sLONG>(size, 1) + 4; }

const CQR_FontInfo* QrgStyle(const CQR_Document& document, sLONG column, sLONG row) {
  const auto& styles = document.GetLayout().styles;
  const auto found = styles.find({column, row});
  return found == styles.end() ? nullptr : &found->second;
}

}  // namespace

VString QRLineLabel(const CQR_Document& document, sLONG line) {
  const sLONG lines = document.CountBreakLevels() + 3;
  static const char* const kLabels[] = {"", "Title", "Detail"};
  if (line < 3) return VString(kLabels[line]);
  if (line == lines - 1) return VString("Total");
  const auto& sorts = document.GetLayout().sortLevels;
  const sLONG entry = lines - 1 - line;  // 1-based; the innermost break belongs to the last sort
  VString name;
  if (entry >= 1 && size_t(entry) <= sorts.size())
    if (const CQR_Column* sorted = QrgColumn(document, std::abs(sorts[size_t(entry - 1)]))) name = sorted->title;
  return VString(("Break on " + name.ToUTF8()).c_str());
}

namespace {

CQR_Cell QrgBreakCell(const CQR_Document& document, sLONG column, sLONG row) {
  const auto& cells = document.GetLayout().cells;
  const auto found = cells.find({column, row});
  return found == cells.end() ? CQR_Cell() : found->second;
}

}  // namespace

VString QROperationNames(sLONG totals) {
  static const char* const kNames[] = {"Sum", "Average", "Min", "Max", "Count", "Std dev"};
  std::string names;
  for (int bit = 0; bit < 6; ++bit)
    if (totals & (1 << bit)) names += (names.empty() ? "" : ", ") + std::string(kNames[bit]);
  return VString(names.c_str());
}

sLONG QRTextWidth(const VString& text, sLONG size) {
  return sLONG(text.GetLength()) * std::max<sLONG>(size, 1) * 7 / 10;
}

sLONG QRRowOfLine(const CQR_Document& document, sLONG line) {
  if (line <= 0) return 0;
  if (line == 1) return -1;
  if (line == 2) return -2;
  return document.RowOfBreakLevel(line - 3);
}

sLONG QRAutomaticWidth(const CQR_Document& document, sLONG column) {
  const CQR_Column* shown = QrgColumn(document, column + 1);
  if (!shown) return 0;
  const CQR_FontInfo font = document.GetCellFont(column + 1, 1);
  sLONG width = std::max(QRTextWidth(shown->title, font.size), QRTextWidth(shown->data, font.size));
  for (const auto& [at, cell] : document.GetLayout().cells)
    if (at.first == column + 1) width = std::max(width, QRTextWidth(cell.text, font.size));
  return std::max<sLONG>(width + 8, 40);
}

// ---- Cells

void CQR_BLVCell::Measure(const CQR_Document& document, sLONG line, sLONG column) {
  const CQR_Column* shown = QrgColumn(document, column);
  switch (fKind) {
    case kLineHeader: {
      height = sWORD(QrgLineHeight(kQrgThemeSize) + 3);
      width = sWORD(QRTextWidth(QRLineLabel(document, line), kQrgThemeSize) + 4);
      return;
    }
    case kReference: height = sWORD(QrgLineHeight(kQrgThemeSize) + 3); break;
    case kTitle:
    case kData:
    case kBreak: {
      const sLONG row = QRRowOfLine(document, line);
      const CQR_FontInfo* style = QrgStyle(document, column, row);
      const sLONG size = style ? style->size : 12;
      sLONG lines = 1;
      if (fKind == kBreak) {
        const CQR_Cell cell = QrgBreakCell(document, column, row);
        // One line a statistic when the cell shows statistics.
        if (cell.text.IsEmpty()) lines = std::max<sLONG>(1, __builtin_popcount(unsigned(cell.totals & 63)));
      }
      height = sWORD(QrgLineHeight(size) * lines + 3);
      break;
    }
  }
  if (!shown) {
    width = 0;
    return;
  }
  width = sWORD(shown->width >= 1 ? shown->width : QRAutomaticWidth(document, column - 1));
}

VString CQR_BLVCell::GetText(const CQR_Document& document, sLONG column, sLONG line) const {
  const CQR_Column* shown = QrgColumn(document, column);
  if (!shown) return VString();
  switch (fKind) {
    case kTitle: return shown->title;
    case kData: return shown->format;
    case kBreak: return QrgBreakCell(document, column, QRRowOfLine(document, line)).text;
    default: return VString();
  }
}

void CQR_BLVCell::SetText(CQR_Document& document, sLONG column, sLONG line, const VString& text) {
  auto& columns = document.GetColumns();
  if (column < 1 || size_t(column) > columns.size()) return;
  CQR_Column& shown = columns[size_t(column - 1)];
  switch (fKind) {
    case kTitle: shown.title = text; return;
    case kData: shown.format = text; return;
    case kBreak: document.GetLayout().cells[{column, QRRowOfLine(document, line)}].text = text; return;
    default: return;
  }
}

bool CQR_BLVCell::GetStyle(const CQR_Document& document, sLONG column, sLONG line, CQR_FontInfo& out) const {
  if (fKind == kLineHeader || fKind == kReference || !QrgColumn(document, column)) return false;
  const CQR_FontInfo* style = QrgStyle(document, column, QRRowOfLine(document, line));
  out = style ? *style : CQR_FontInfo();
  return true;
}

void CQR_BLVCell::SetStyle(CQR_Document& document, sLONG column, sLONG line, const CQR_FontInfo& style) {
  if (fKind == kLineHeader || fKind == kReference || !QrgColumn(document, column)) return;
  document.GetLayout().styles[{column, QRRowOfLine(document, line)}] = style;
}

// ---- Columns

void CQR_BLVColumn::AddCell(bool header) {
  CQR_BLVCell::Kind kind = CQR_BLVCell::kLineHeader;
  if (!header) {
    const size_t n = fCells.size();
    kind = n == 0 ? CQR_BLVCell::kReference : n == 1 ? CQR_BLVCell::kTitle : n == 2 ? CQR_BLVCell::kData : CQR_BLVCell::kBreak;
  }
  fCells.push_back(std::make_unique<CQR_BLVCell>(kind));
}

void CQR_BLVColumn::SetWidth(sLONG width) {
  fWidth = width;
  for (auto& cell : fCells) cell->width = sWORD(width);
}

CQR_BLVCell* CQR_BLVColumn::GetCell(sLONG line) const {
  return line >= 0 && size_t(line) < fCells.size() ? fCells[size_t(line)].get() : nullptr;
}

void CQR_BLVColumn::SetCellHeight(sLONG line, sLONG height) {
  if (CQR_BLVCell* cell = GetCell(line)) cell->height = sWORD(height);
}

sLONG CQR_BLVColumn::GetCellHeight(sLONG line) const {
  const CQR_BLVCell* cell = GetCell(line);
  return cell ? cell->height : 0;
}

void CQR_BLVColumn::SetCellSelected(sLONG line, bool flag) {
  if (CQR_BLVCell* cell = GetCell(line)) cell->selected = flag ? 1 : 0;
}

bool CQR_BLVColumn::IsCellSelected(sLONG line) const {
  const CQR_BLVCell* cell = GetCell(line);
  return cell && cell->selected;
}

void CQR_BLVColumn::MeasureCellAt(const CQR_Document& document, sLONG line, sLONG column) {
  if (CQR_BLVCell* cell = GetCell(line)) {
    cell->Measure(document, line, column);
    fWidth = cell->width;
  }
}

void CQR_BLVColumn::FitWidth() {
  sLONG widest = 0;
  for (const auto& cell : fCells) widest = std::max<sLONG>(widest, cell->width);
  SetWidth(widest);
}

// ---- The grid

bool CQR_BLVColumnArray::Rebuild(const CQR_Document& document, CQR_CellSelection& selection) {
  const sLONG columns = sLONG(document.GetColumns().size()), lines = document.CountBreakLevels() + 3;
  const sLONG structure = columns * 1000 + lines;
  bool cleared = false;
  if (structure != fStructure || ColumnCount() != columns + 1) {
    fStructure = structure;
    fColumns.clear();
    for (sLONG c = 0; c <= columns; ++c) {
      auto column = std::make_unique<CQR_BLVColumn>();
      for (sLONG l = 0; l < lines; ++l) column->AddCell(c == 0);
      fColumns.push_back(std::move(column));
    }
    if (!selection.IsEmpty() && (selection.right >= ColumnCount() || selection.bottom >= lines)) {
      selection.Clear();
      cleared = true;
    }
  }
  Layout(document);
  ApplySelection(selection);
  return cleared;
}

void CQR_BLVColumnArray::Layout(const CQR_Document& document) {
  fTotalWidth = fTotalHeight = 0;
  const sLONG lines = LineCount();
  for (sLONG c = 0; c < ColumnCount(); ++c)
    for (sLONG l = 0; l < lines; ++l) fColumns[size_t(c)]->MeasureCellAt(document, l, c);
  for (sLONG l = 0; l < lines; ++l) {
    sLONG tallest = 0;
    for (const auto& column : fColumns) tallest = std::max(tallest, column->GetCellHeight(l));
    for (auto& column : fColumns) column->SetCellHeight(l, tallest);
    fTotalHeight += tallest;
  }
  for (auto& column : fColumns) {
    column->FitWidth();
    fTotalWidth += column->GetWidth();
  }
  fTotalWidth += 15;
}

sLONG CQR_BLVColumnArray::LineCount() const { return fColumns.empty() ? 0 : fColumns.front()->CountCells(); }

CQR_BLVColumn* CQR_BLVColumnArray::GetColumn(sLONG column) const {
  return column >= 0 && column < ColumnCount() ? fColumns[size_t(column)].get() : nullptr;
}

sLONG CQR_BLVColumnArray::ColumnLeft(sLONG count) const {
  if (count < 1 || count > ColumnCount()) return 0;
  sLONG left = 0;
  for (sLONG c = 0; c < count; ++c) left += fColumns[size_t(c)]->GetWidth();
  return left;
}

sLONG CQR_BLVColumnArray::LineTop(sLONG count) const {
  sLONG top = 0;
  for (sLONG l = 0; l < count && l < LineCount(); ++l) top += fColumns.front()->GetCellHeight(l);
  return top;
}

sLONG CQR_BLVColumnArray::HitTest(sLONG x, sLONG y, sLONG& column, sLONG& line) const {
  column = line = -1;
  sLONG left = 0;
  for (sLONG i = 0; i < ColumnCount(); ++i) {
    const sLONG width = fColumns[size_t(i)]->GetWidth();
    if (x >= left && x < left + width) {
      column = i;
      sLONG code = kOutside;
      // Neither the header column's edges nor the left edge of column 1 resize anything.
      if (i > 1 && x < left + 3) code = kLeftEdge;
      else if (i >= 1 && x >= left + width - 3) code = kRightEdge;
      sLONG top = 0;
      for (sLONG j = 0; j < LineCount(); ++j) {
        const sLONG height = fColumns.front()->GetCellHeight(j);
        if (y >= top && y < top + height) {
          line = j;
          if (code != kOutside) return code;
          if (j > 1 && y < top + 3) return kTopEdge;
          if (j >= 1 && y >= top + height - 3) return kBottomEdge;
          return kInside;
        }
        top += height;
      }
      return code;
    }
    left += width;
  }
  return kOutside;
}

void CQR_BLVColumnArray::CellRect(sLONG column, sLONG line, sLONG rect[4]) const {
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (column < 0 || column >= ColumnCount() || line < 0 || line >= LineCount()) return;
  rect[0] = ColumnLeft(column);
  rect[1] = LineTop(line);
  rect[2] = fColumns[size_t(column)]->GetWidth();
  rect[3] = fColumns.front()->GetCellHeight(line);
}

sLONG CQR_BLVColumnArray::DropColumn(sLONG x, sLONG) const {
  sLONG left = 0, result = ColumnCount();
  for (sLONG i = 0; i < ColumnCount(); ++i) {
    const sLONG width = fColumns[size_t(i)]->GetWidth();
    if (x >= left && x < left + width) {
      // Near an edge a new column goes there; in the middle the field replaces the column's.
      if (x < left + 10 || x >= left + width - 10) result = x > left + width / 2 ? i + 1 : i;
      else result = -i;
      break;
    }
    left += width;
  }
  return result == 0 ? 1 : result;
}

void CQR_BLVColumnArray::ApplySelection(const CQR_CellSelection& selection) {
  CQR_CellSelection applied = selection;
  if (applied.left == 0) applied.right = ColumnCount() - 1;
  if (applied.top == 0) applied.bottom = LineCount() - 1;
  for (sLONG c = 0; c < ColumnCount(); ++c)
    for (sLONG l = 0; l < LineCount(); ++l)
      fColumns[size_t(c)]->SetCellSelected(l, !applied.IsEmpty() && applied.Contains(c, l));
}

bool CQR_BLVColumnArray::ApplyStyle(CQR_Document& document, const VString& fontName, sLONG size, sLONG setBits,
                                    sLONG clearBits, sLONG justification, sLONG textColor, sLONG backColor,
                                    sLONG alternateColor) {
  bool any = false;
  for (sLONG c = 1; c < ColumnCount(); ++c)
    for (sLONG l = 1; l < LineCount(); ++l) {
      CQR_BLVCell* cell = fColumns[size_t(c)]->GetCell(l);
      CQR_FontInfo style;
      if (!cell->selected || !cell->GetStyle(document, c, l, style)) continue;
      bool changed = false;
      if (setBits != 0 || clearBits != 0) {
        const uBYTE bits = uBYTE(setBits | (style.style & ~clearBits));
        changed |= bits != style.style;
        style.style = bits;
      }
      if (!fontName.IsEmpty() && fontName.ToUTF8() != style.fontName.ToUTF8()) {
        style.fontName = fontName;
        changed = true;
      }
      if (size > 0 && size != style.size) {
        style.size = sWORD(size);
        changed = true;
      }
      if (textColor >= 0 && textColor < 0x1000000 && textColor != style.colors[0]) {
        style.colors[0] = textColor;
        changed = true;
      }
      if (justification >= -999 && justification != style.alignment) {
        style.alignment = sWORD(justification);
        changed = true;
      }
      if (backColor != -2 && backColor != style.colors[1]) {
        style.colors[1] = backColor;
        changed = true;
      }
      if (alternateColor != -2 && alternateColor != style.colors[2]) {
        // Anything below -1 means none.
        style.colors[2] = alternateColor < -1 ? -1 : alternateColor;
        changed = true;
      }
      if (!changed) continue;
      cell->SetStyle(document, c, l, style);
      any = true;
    }
  return any;
}

bool CQR_BLVColumnArray::GetSelectionOperations(const CQR_Document& document, sLONG& flags) const {
  bool found = false;
  flags = 63;
  for (sLONG c = 1; c < ColumnCount(); ++c)
    for (sLONG l = 3; l < LineCount(); ++l) {
      if (!fColumns[size_t(c)]->IsCellSelected(l)) continue;
      const CQR_Cell cell = QrgBreakCell(document, c, QRRowOfLine(document, l));
      flags &= cell.text.IsEmpty() ? cell.totals : 0;
      found = true;
    }
  if (!found) flags = 0;
  return found;
}

void CQR_BLVColumnArray::ApplyOperations(CQR_Document& document, sLONG setBits, sLONG clearBits) {
  for (sLONG c = 1; c < ColumnCount(); ++c)
    for (sLONG l = 3; l < LineCount(); ++l) {
      if (!fColumns[size_t(c)]->IsCellSelected(l)) continue;
      CQR_Cell& cell = document.GetLayout().cells[{c, QRRowOfLine(document, l)}];
      cell.totals = setBits | (cell.totals & ~clearBits);
    }
}

void CQR_BLVColumnArray::DeleteSelectedColumns(CQR_Document& document) {
  for (sLONG c = ColumnCount() - 1; c >= 1; --c)
    if (fColumns[size_t(c)]->IsCellSelected(0)) document.DeleteColumn(c - 1);
}
