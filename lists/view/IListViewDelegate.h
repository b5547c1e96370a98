#pragma once
// What the owner of a list view object (a pane of the program's own windows) hears of it: the
// clicks, keys, edit commands, drops and drags, and the debugger tree's requests. Each does
// nothing (or refuses) until an owner takes it.
#include <cstdint>

#include "forms/objects/FormObjectEvents.h"

class VFormObject_listView;
struct TreeRequestRecord;
namespace nexa {
class VScrap;
class VWindow;
}

class IListViewDelegate {
 public:
  virtual ~IListViewDelegate() = default;
  // The view was made / is about to go.
  virtual void Attached(VFormObject_listView*) {}
  virtual void Detached(VFormObject_listView*) {}
  // Delete or Backspace that the view had no use for.
  virtual void DeleteKey(VFormObject_listView*) {}
  // Sees a click first (window coordinates); true takes it.
  virtual bool MouseDownFilter(VFormObject_listView*, nexa::sLONG /*x*/, nexa::sLONG /*y*/) { return false; }
  // A click on a row; a second click on the same selected row of the debugger's tree is also a
  // double click.
  virtual void RowClicked(VFormObject_listView*, nexa::sLONG /*x*/, nexa::sLONG /*y*/) {}
  virtual void RowDoubleClicked(VFormObject_listView*, nexa::sLONG, nexa::sLONG) {}
  virtual bool NeedsUpdate(VFormObject_listView*) { return false; }
  // The view's events (the form event codes of its rows); code 7, the boundary moved, stays
  // with the object.
  virtual bool ViewNotified(VFormObject_listView*, nexa::sLONG /*code*/, nexa::sLONG /*data*/) { return false; }
  virtual void ContextClick(VFormObject_listView*, const VFormMouseEvent&, const nexa::VWindow&) {}
  // 18 cut, 19 copy, 20 paste, 21 clear, 22 select all.
  virtual bool EditCommand(VFormObject_listView*, nexa::sLONG /*command*/) { return false; }
  virtual bool CanAcceptDrop(VFormObject_listView*, nexa::VScrap*) { return false; }
  virtual void ReceiveDrop(VFormObject_listView*, nexa::VScrap*) {}
  // A press on an item became a drag.
  virtual void StartDrag(VFormObject_listView*, const VFormMouseEvent&) {}
  // A request of the debugger's tree other than 7 (the splitter moved); its answer.
  virtual uint8_t TreeRequest(VFormObject_listView*, nexa::sLONG, TreeRequestRecord*) { return 0; }
};
