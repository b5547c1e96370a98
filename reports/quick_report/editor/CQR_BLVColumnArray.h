#pragma once
// The cells of a list report in the editor: a header column, then one column per report column,
// each with a reference line, the title, the detail line and one line per break level (the last
// is the grand total). The grid follows the document lazily: it is rebuilt when the columns or
// the break levels changed and laid out again before every draw.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "reports/CQR_ReportLayout.h"

class CQR_Document;
struct CQR_CellSelection;

class CQR_BLVCell {
 public:
  enum Kind { kLineHeader, kReference, kTitle, kData, kBreak };
  explicit CQR_BLVCell(Kind kind) : fKind(kind) {}
  virtual ~CQR_BLVCell() = default;
  // Height and width from the document (line and column of the grid).
  virtual void Measure(const CQR_Document& document, nexa::sLONG line, nexa::sLONG column);
  // The text in-place editing starts from, and where an edited text goes (reference and header
  // cells keep none).
  virtual nexa::VString GetText(const CQR_Document& document, nexa::sLONG column, nexa::sLONG line) const;
  virtual void SetText(CQR_Document& document, nexa::sLONG column, nexa::sLONG line, const nexa::VString& text);
  // The font of the cell; false where the cell has none.
  virtual bool GetStyle(const CQR_Document& document, nexa::sLONG column, nexa::sLONG line, CQR_FontInfo& out) const;
  virtual void SetStyle(CQR_Document& document, nexa::sLONG column, nexa::sLONG line, const CQR_FontInfo& style);
  Kind GetKind() const { return fKind; }

  nexa::sWORD height = 0, width = 0;
  nexa::uBYTE selected = 0;

 private:
  Kind fKind;
};

class CQR_BLVColumn {
 public:
  void AddCell(bool header);
  void SetWidth(nexa::sLONG width);
  nexa::sLONG GetWidth() const { return fWidth; }
  void SetCellHeight(nexa::sLONG line, nexa::sLONG height);
  nexa::sLONG GetCellHeight(nexa::sLONG line) const;
  void SetCellSelected(nexa::sLONG line, bool flag);
  bool IsCellSelected(nexa::sLONG line) const;
  void MeasureCellAt(const CQR_Document& document, nexa::sLONG line, nexa::sLONG column);
  void FitWidth();
  CQR_BLVCell* GetCell(nexa::sLONG line) const;
  nexa::sLONG CountCells() const { return nexa::sLONG(fCells.size()); }

 private:
  std::vector<std::unique_ptr<CQR_BLVCell>> fCells;
  nexa::sLONG fWidth = 0;
};

class CQR_BLVColumnArray {
 public:
  // Hit codes.
  enum : nexa::sLONG { kOutside = 0, kInside = 1, kLeftEdge = 2, kRightEdge = 4, kTopEdge = 8, kBottomEdge = 16 };

  // The grid again when the document's columns or break levels changed; a selection past the
  // grid is cleared (true then). Layout follows.
  bool Rebuild(const CQR_Document& document, CQR_CellSelection& selection);
  void Layout(const CQR_Document& document);
  nexa::sLONG LineCount() const;
  nexa::sLONG ColumnCount() const { return nexa::sLONG(fColumns.size()); }
  CQR_BLVColumn* GetColumn(nexa::sLONG column) const;
  nexa::sLONG ColumnLeft(nexa::sLONG count) const;
  nexa::sLONG LineTop(nexa::sLONG count) const;
  nexa::sLONG HitTest(nexa::sLONG x, nexa::sLONG y, nexa::sLONG& column, nexa::sLONG& line) const;
  // Left, top, width, height; all 0 outside the grid.
  void CellRect(nexa::sLONG column, nexa::sLONG line, nexa::sLONG rect[4]) const;
  // Where a field dropped at the point goes: t > 0 a new column at grid position t, t < 0 in
  // place of the field of grid column -t.
  nexa::sLONG DropColumn(nexa::sLONG x, nexa::sLONG y) const;
  // The selected cells' flags as the selection says.
  void ApplySelection(const CQR_CellSelection& selection);
  // Style changes on the selected cells of columns 1 and on, lines 1 and on: -1 size, 0xFFFFFFFF
  // colour, -1000 justification and -2 background colours leave those alone. True when a cell
  // changed.
  bool ApplyStyle(CQR_Document& document, const nexa::VString& fontName, nexa::sLONG size, nexa::sLONG setBits,
                  nexa::sLONG clearBits, nexa::sLONG justification, nexa::sLONG textColor, nexa::sLONG backColor,
                  nexa::sLONG alternateColor);
  // The AND of the operations of the selected break cells (a cell with a text counts as none);
  // false when no break cell is selected.
  bool GetSelectionOperations(const CQR_Document& document, nexa::sLONG& flags) const;
  void ApplyOperations(CQR_Document& document, nexa::sLONG setBits, nexa::sLONG clearBits);
  void DeleteSelectedColumns(CQR_Document& document);
  nexa::sLONG GetTotalWidth() const { return fTotalWidth; }
  nexa::sLONG GetTotalHeight() const { return fTotalHeight; }

 private:
  std::vector<std::unique_ptr<CQR_BLVColumn>> fColumns;
  nexa::sLONG fStructure = nexa::sLONG(0xaa55aa55);
  nexa::sLONG fTotalWidth = 0, fTotalHeight = 0;
};

// The layout's row of a grid line of a list report: -1 the titles, -2 the detail, the row of
// the line's break level (-3 the grand total); 0 for the reference line.
nexa::sLONG QRRowOfLine(const CQR_Document& document, nexa::sLONG line);
// The label of a line in the header column: the title, the detail, a break on its sort's column,
// the total.
nexa::VString QRLineLabel(const CQR_Document& document, nexa::sLONG line);
// The statistics of a set of operations (bits 0 to 5) by name, in their order.
nexa::VString QROperationNames(nexa::sLONG totals);
// The width an automatic column takes: its widest text.
nexa::sLONG QRAutomaticWidth(const CQR_Document& document, nexa::sLONG column);
// A text's width as the editor measures without a painter.
nexa::sLONG QRTextWidth(const nexa::VString& text, nexa::sLONG size);
