#pragma once
// The editor view of a list report: the grid of cells under the ruler, its selection, in-place
// editing, column resizing, field drops and the style, operation and column commands.
#include "reports/quick_report/editor/CQR_BLVColumnArray.h"
#include "reports/quick_report/editor/CQR_BuilderView.h"

class CQR_BuilderListView : public CQR_BuilderView {
 public:
  explicit CQR_BuilderListView(CQR_BuilderPlugin* plugin);

  void Draw(oldbox::VPainter& painter) override;
  bool MouseDown(oldbox::VClic& click) override;
  intptr_t Notify(oldbox::VFrame* sender, nexa::sLONG message, void* data) override;
  nexa::sLONG GetCursorID(oldbox::VClic& click) override;
  void DragTrack(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y, nexa::sLONG phase, oldbox::VObject* info) override;
  bool AcceptsDrag(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y) override;
  void Drop(oldbox::VDragger& dragger, nexa::sLONG x, nexa::sLONG y, oldbox::VObject* info) override;

  bool DoCommand(nexa::sLONG command) override;
  void UpdateCommands() override;
  nexa::sLONG GetColumnWidth(nexa::sLONG column) override;
  void SetColumnWidth(nexa::sLONG column, nexa::sLONG width) override;
  void EndTextEdit() override;
  void GetInnerBorderChoices(bool& vertical, bool& horizontal) override;
  bool IsListReport() const override { return true; }
  void GetSelection(nexa::sLONG& left, nexa::sLONG& top, nexa::sLONG& right, nexa::sLONG& bottom) override;
  void SetSelection(nexa::sLONG left, nexa::sLONG top, nexa::sLONG right, nexa::sLONG bottom) override;

  // False (and nothing changes) for a range outside the grid.
  bool SelectRange(nexa::sLONG left, nexa::sLONG top, nexa::sLONG right, nexa::sLONG bottom);
  // A click at a point of the view: selects, or starts a resize on a column edge (normal
  // clicks only; the resize follows the mouse until the button is released). The hit code.
  nexa::sLONG ClickCell(nexa::sLONG x, nexa::sLONG y, bool normal, nexa::sLONG clickCount, nexa::sLONG& column,
                        nexa::sLONG& line);
  // Notes where a field dropped at the point of the view goes (what a drag over it does).
  void NoteDropTarget(nexa::sLONG x, nexa::sLONG y);
  // Brings the grid up to date with the document (what drawing does first).
  void Refresh();
  CQR_BLVColumnArray& GetGrid() { return fGrid; }

 private:
  // A second click on the one selected cell edits its text there (not the reference line, the
  // header column, nor the detail line of a column without data).
  bool StartTextEdit(nexa::sLONG column, nexa::sLONG line);
  // The rectangle the editor takes over the cell: moved right by 2 and below the ruler, brought
  // into view and clipped to it.
  void EditorRect(nexa::sLONG column, nexa::sLONG line, bool scroll, nexa::sLONG rect[4]);
  // The typed text into the edited cell.
  void CommitTextEdit();

  CQR_BLVColumnArray fGrid;
};
