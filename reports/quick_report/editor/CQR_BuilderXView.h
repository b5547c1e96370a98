#pragma once
// The editor view of a cross table: a fixed grid of 3 x 3 cells (index = column + 3 x line)
// standing for the values across the top (document column 0), those down the side (column 1),
// the computed value (column 2), their totals and two titles. The selection lies in the cells.
#include <array>

#include "reports/quick_report/editor/CQR_BuilderView.h"

class CQR_BuilderXView : public CQR_BuilderView {
 public:
  explicit CQR_BuilderXView(CQR_BuilderPlugin* plugin);

  void Draw(oldbox::VPainter& painter) override;
  bool MouseDown(oldbox::VClic& click) override;
  nexa::sLONG GetCursorID(oldbox::VClic& click) override;
  void DragTrack(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y, nexa::sLONG phase, oldbox::VObject* info) override;
  bool AcceptsDrag(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y) override;
  void Drop(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y, oldbox::VObject* info) override;

  nexa::sLONG TakeDropTarget() override;
  bool DoCommand(nexa::sLONG command) override;
  // What a cell shows: a reference's name, a title, the statistics of a total.
  nexa::VString GetCellText(nexa::sLONG index) const;
  void EndTextEdit() override;
  nexa::sLONG GetColumnWidth(nexa::sLONG column) override;
  void SetColumnWidth(nexa::sLONG column, nexa::sLONG width) override;
  void GetInnerBorderChoices(bool& vertical, bool& horizontal) override;
  bool IsListReport() const override { return false; }
  void GetSelection(nexa::sLONG& left, nexa::sLONG& top, nexa::sLONG& right, nexa::sLONG& bottom) override;
  void SetSelection(nexa::sLONG left, nexa::sLONG top, nexa::sLONG right, nexa::sLONG bottom) override;

  // 0 selects cells 1 to 8, -1 none; cells 7 and 8 go together. True when no flag changed.
  bool SelectCell(nexa::sLONG index);
  bool IsCellSelected(nexa::sLONG index) const { return index >= 0 && index < 9 && fSelected[size_t(index)]; }
  // Hit code (0 outside, 1 inside, 2 left edge, 4 right edge) and cell of a point of the grid.
  nexa::sLONG HitTestCell(nexa::sLONG x, nexa::sLONG y, nexa::sLONG& index) const;
  // Left, top, width, height of a cell in the view (under the ruler).
  void CellRect(nexa::sLONG index, nexa::sLONG rect[4]);
  void Layout();
  nexa::sLONG GetTotalWidth() const { return fTotalWidth; }
  nexa::sLONG GetTotalHeight() const { return fTotalHeight; }

 private:
  // A second click on the chosen title cell (2 or 6) edits its text there.
  void StartTextEdit(nexa::sLONG index);
  // The cell grown by the editor's margins: left - 1, top - 2, width + 1, height + 2.
  void EditorRect(nexa::sLONG index, nexa::sLONG rect[4]);
  // The edited cell: the first chosen one of 0 to 6; -1 for none.
  nexa::sLONG EditedCell() const;
  void CommitTextEdit();

  std::array<bool, 9> fSelected{};
  std::array<nexa::sLONG, 3> fWidths{}, fHeights{};
  nexa::sLONG fTotalWidth = 0, fTotalHeight = 0;
};
