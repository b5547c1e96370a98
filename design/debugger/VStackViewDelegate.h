#pragma once
// The stack pane of the debug window: the call chain of the stopped process, one row per level
// from the top down, under each the rows of its parameters "$0" to "$n". A double-click on a
// level shows it in the window; on a parameter, watches it in the watch pane. Only the top
// level's parameters can be edited, and only while the chain is as the pane was last filled.
#include "lists/view/IListViewDelegate.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class ATreeView_Mac;
class VDBLanguageContext_interpreted;
class VDebugWindowDelegate;
struct AStackFrame;

// Row numbers: the level's index from the bottom (0) in the high half, 0 or the parameter's
// number + 1 in the low half.
constexpr nexa::sLONG StackRowNumber(nexa::sLONG level, nexa::sLONG parameter = -1) {
  return (level << 16) | (parameter + 1);
}

class VStackViewDelegate : public IListViewDelegate {
 public:
  // The pane of a list view object of the window.
  VStackViewDelegate(VDBLanguageContext_interpreted& context, VDebugWindowDelegate* window);
  // A pane with a tree of its own (no list view).
  VStackViewDelegate(VDBLanguageContext_interpreted& context, VDebugWindowDelegate* window, const nexa::VRect& bounds);
  ~VStackViewDelegate() override;
  VStackViewDelegate(const VStackViewDelegate&) = delete;
  VStackViewDelegate& operator=(const VStackViewDelegate&) = delete;

  ATreeView_Mac* GetTreeView() const { return fTree; }
  void Fill();
  // Refills when the chain changed since it was last filled: whether it did.
  bool Refresh();
  // The tree row of a row number, -1 when none; the row number of a tree row, -1 when none.
  nexa::sLONG FindRow(nexa::sLONG number) const;
  nexa::sLONG RowNumberOf(nexa::sLONG row) const;
  // The double-click on a row: a level shows in the window, a parameter is watched there.
  bool DoubleClickRow(nexa::sLONG number);
  // Empty, or the parameter's value, while the chain is as last filled.
  void GetParameterText(nexa::sLONG number, nexa::VString& out);
  bool SetParameterFromText(nexa::sLONG number, const nexa::VString& text);
  // The pane's answer to a tree request (label and value edits, texts, committed edits).
  bool AnswerRequest(nexa::sLONG request, nexa::sLONG number, nexa::VString* value);

  // --- IListViewDelegate ---
  void Attached(VFormObject_listView* object) override;
  void Detached(VFormObject_listView* object) override;
  void RowDoubleClicked(VFormObject_listView* object, nexa::sLONG x, nexa::sLONG y) override;
  uint8_t TreeRequest(VFormObject_listView* object, nexa::sLONG request, TreeRequestRecord* record) override;

 private:
  static uint8_t OwnTreeRequest(ATreeView_Mac* tree, nexa::sLONG request, TreeRequestRecord* record);
  uint8_t Answer(nexa::sLONG request, TreeRequestRecord* record);
  // The frame of a row number's level while the chain is as last filled; null otherwise.
  AStackFrame* FrameOf(nexa::sLONG number) const;

  VDBLanguageContext_interpreted& fContext;  // not retained
  VDebugWindowDelegate* fWindow;
  ATreeView_Mac* fTree = nullptr;
  bool fOwnsTree = false;
  VFormObject_listView* fListView = nullptr;
  nexa::uLONG fShownCount = 0;
  bool fFilled = false;
};
