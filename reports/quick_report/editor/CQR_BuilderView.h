#pragma once
// The scrolled view in which the quick report editor shows one report: what the list and the
// cross-table views share (the selection, the ruler, the file, output and run commands, the
// drop target noted during a drag) and the hooks each fills.
#include "legacy/toolbox/views/VScrolledView.h"
#include "platform/fundus/VString.h"

class CQR_BuilderPlugin;
class CQR_Document;
class CQR_VFrameTextEdit;
namespace oldbox {
struct VKeyEventRecord;
}

// Columns and lines as the view's grid numbers them; all -1 when nothing is selected, a left
// column of 0 means whole lines, a top line of 0 whole columns.
struct CQR_CellSelection {
  nexa::sLONG left = -1, right = -1, top = -1, bottom = -1;
  void Clear() { left = right = top = bottom = -1; }
  void SetCell(nexa::sLONG column, nexa::sLONG line) {
    left = right = column;
    top = bottom = line;
  }
  void SetRange(nexa::sLONG l, nexa::sLONG t, nexa::sLONG r, nexa::sLONG b) {
    left = l, top = t, right = r, bottom = b;
  }
  bool IsEmpty() const { return left < 0 || top < 0; }
  bool Contains(nexa::sLONG column, nexa::sLONG line) const;
  nexa::sLONG Count() const { return (bottom - top + 1) * (right - left + 1); }
  bool IsCell(nexa::sLONG column, nexa::sLONG line) const {
    return left == right && left == column && top == bottom && top == line;
  }
};

class CRulerView {
 public:
  // The ruler's height: its font's line height + 5 (a fixed 7-point line without a painter).
  nexa::sLONG GetHeight(oldbox::VPainter* painter);
  void DrawRuler(oldbox::VPainter& painter, nexa::sLONG left, nexa::sLONG top, nexa::sLONG width, nexa::sLONG height,
                 nexa::sLONG origin, nexa::sLONG unit);

 private:
  nexa::sWORD fDigitWidth = 0, fLineHeight = 0;
};

class CQR_BuilderView : public oldbox::VScrolledView {
 public:
  // Messages and commands.
  enum : nexa::sLONG { kEndEntryMessage = 3000, kCommitCommand = 3001 };

  explicit CQR_BuilderView(CQR_BuilderPlugin* plugin);
  ~CQR_BuilderView() override;

  intptr_t Notify(oldbox::VFrame* sender, nexa::sLONG message, void* data) override;
  void Idle(bool mouseDown) override;

  // The drop target noted by the last drag, forgotten once read.
  virtual nexa::sLONG TakeDropTarget();
  virtual bool DoCommand(nexa::sLONG command);
  virtual void UpdateCommands();
  virtual nexa::sLONG GetColumnWidth(nexa::sLONG column) = 0;
  virtual void SetColumnWidth(nexa::sLONG column, nexa::sLONG width) = 0;
  // Commits the text being edited in place (the concrete views store it), then hides the editor.
  virtual void EndTextEdit();
  virtual void GetInnerBorderChoices(bool& vertical, bool& horizontal) = 0;
  virtual bool IsListReport() const = 0;
  // In language terms (1-based for a cross table).
  virtual void GetSelection(nexa::sLONG& left, nexa::sLONG& top, nexa::sLONG& right, nexa::sLONG& bottom) = 0;
  virtual void SetSelection(nexa::sLONG left, nexa::sLONG top, nexa::sLONG right, nexa::sLONG bottom) = 0;
  // The ruler's height, which every mouse position loses before hit testing.
  nexa::sLONG GetRulerHeight();

  // Whether a cell's text is being edited in place, and which (-1, -1 for none).
  bool IsEditingText() const;
  nexa::sLONG GetEditedColumn() const { return fEditedColumn; }
  nexa::sLONG GetEditedLine() const { return fEditedLine; }
  CQR_VFrameTextEdit* GetTextEditor() const { return fTextEdit; }
  // A key typed while a cell is edited goes to its text (its UTF-16 character or control code,
  // the toolbox's modifiers); Escape drops the cell's edit. False when none is edited.
  bool EditKey(nexa::UniChar character, nexa::sWORD modifiers);
  // One of the editor's edit commands (CQR_VFrameTextEdit::kUndo ...) on the cell being edited;
  // false when none is edited.
  bool EditCommand(nexa::sLONG command);
  // Hides the editor, its text not stored: the cell keeps the text it had.
  void CancelTextEdit();
  // A right click at that point of the view: the editor's own menu when it is over the editor.
  bool EditorContextClick(nexa::sLONG x, nexa::sLONG y);

  CQR_BuilderPlugin* GetPlugin() const { return fPlugin; }
  CQR_Document& GetDocument() const;
  nexa::sLONG GetPendingCommand() const { return fPendingCommand; }
  const CQR_CellSelection& GetCellSelection() const { return fSelection; }

 protected:
  // The size field's text as a size command: 2300 + the size, 2399 from 100 up.
  nexa::sLONG SizeFieldCommand() const;
  // The command offered first to the plug-in's command method, then run.
  bool RouteCommand(nexa::sLONG command);
  // The editor over that rectangle of the view, with the text and the font given (style bits 1
  // bold, 2 italic, 4 underline), shown and taking the keys: the cell is being edited.
  void ShowTextEditor(nexa::sLONG column, nexa::sLONG line, const nexa::sLONG rect[4], const nexa::VString& text,
                      const nexa::VString& fontName, nexa::sLONG size, nexa::sLONG style);
  // The editor moved and sized to the rectangle when it has another size; true then.
  bool PlaceTextEditor(const nexa::sLONG rect[4]);

  CQR_BuilderPlugin* fPlugin;
  nexa::sLONG fShownTarget = 0, fLastTarget = 0, fPendingTarget = 0;
  CQR_CellSelection fSelection;
  // Owned by the view as its child frame; none until the first edit.
  CQR_VFrameTextEdit* fTextEdit = nullptr;
  nexa::sLONG fEditedColumn = -1, fEditedLine = -1;
  nexa::sLONG fPendingCommand = 0;
  CRulerView fRuler;
};
