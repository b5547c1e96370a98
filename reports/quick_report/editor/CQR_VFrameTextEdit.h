#pragma once
// The text frame in which a report view edits a cell's text in place: made once by the view,
// hidden, and shown over the cell being edited (its visible option is the view's editing flag).
#include <memory>
#include <vector>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "platform/fundus/VString.h"

class CQR_BuilderView;

class CQR_VFrameTextEdit : public oldbox::VFrameTextEdit {
 public:
  CQR_VFrameTextEdit(CQR_BuilderView* view, nexa::uLONG options, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height);

  // The editor's own pop-up menu (resource 540), never the view's context menu.
  bool ContextClick(oldbox::VClic& click) override;
  // The commands of that menu are the editor's own: undo, cut, copy, paste, clear, select all.
  oldbox::VCommand* FindCommand(nexa::sLONG number) override;
  intptr_t Notify(oldbox::VFrame* sender, nexa::sLONG message, void* data) override;
  enum : nexa::sLONG { kUndo = 5401, kCut, kCopy, kPaste, kClear, kSelectAll };

  void GetTextAsString(nexa::VString& out);
  void SetTextFromString(const nexa::VString& text);
  // A size in points as pixels of the screen, truncated.
  static nexa::sLONG PointsToPixels(nexa::sLONG size);
  // The engine's font size (in points of the screen) that is that many pixels of the screen.
  static double PixelsToPoints(nexa::sLONG pixels);

 private:
  std::vector<std::unique_ptr<oldbox::VCommand>> fCommands;
};
