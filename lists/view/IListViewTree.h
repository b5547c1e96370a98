#pragma once
// The owner-drawn tree of the debugger's panes as a list view object drives it. The tree belongs
// to the debugger, above this library: the debugger installs the factory at start-up. A list view
// whose owner gave it tree options shows that tree; without a factory it keeps the hierarchical
// list view.
#include <cstdint>

#include "forms/objects/FormObjectEvents.h"
#include "platform/pictor/VRect.h"

class IListViewDelegate;
class VFormObject_listView;
// A tree request's record (the row asked about and its texts), defined with the tree.
struct TreeRequestRecord;

namespace nexa {
class VGraphicContext;
}

class IListViewTree {
 public:
  virtual ~IListViewTree() = default;
  // Points are in window coordinates, like the bounds.
  virtual void TreeDraw(nexa::VGraphicContext& context) = 0;
  // Whether the press was a double click the owner reports.
  virtual bool TreeMouseDown(const VFormMouseEvent& event) = 0;
  // The row at a point, -1 for none.
  virtual nexa::sLONG TreeRowAt(const VFormPoint& point) = 0;
  virtual void TreeMouseUp(const VFormMouseEvent& event) = 0;
  // Whether it set a cursor; outDrag: the press pending on a row became a drag.
  virtual bool TreeMouseMoved(const VFormPoint& point, bool* outDrag) = 0;
  virtual bool TreeWheel(const VFormWheelEvent& event) = 0;
  virtual bool TreeKey(const VFormKeyEvent& event) = 0;
  virtual void TreeIdle() = 0;
  virtual void TreeSetBounds(const nexa::VRect& bounds) = 0;
  virtual void TreeSetSplitRatio(nexa::GReal ratio) = 0;
  virtual nexa::GReal TreeGetSplitRatio() const = 0;
  // Left of the label column, the splitter's left, the value column's left and right.
  virtual void TreeColumnEdges(nexa::GReal* labelLeft, nexa::GReal* splitterLeft, nexa::GReal* valueLeft,
                               nexa::GReal* valueRight) const = 0;
  // The first selected row, -1 when none.
  virtual nexa::sLONG TreeSelectedRow() const = 0;
  // focusedFlag false: the window's activation, true: the focus.
  virtual void TreeSetActive(bool state, bool focusedFlag) = 0;
  virtual bool TreeIsEditing() const = 0;
};

// Makes the tree of a list view (its owner) over the bounds, or null when it cannot be set up;
// the tree's requests go to VFormObject_listView::TreeRequest of the owner.
using ListViewTreeFactory = IListViewTree* (*)(VFormObject_listView* owner, const nexa::VRect& bounds,
                                               nexa::GReal splitRatio, uint8_t options);
void SetListViewTreeFactory(ListViewTreeFactory factory);
// For the tree's side, which needs no more of the object: its tree (null without one), the way
// in for the tree's requests, and a delegate that goes before the object (the object forgets
// it when it is still the object's).
IListViewTree* GetListViewTree(const VFormObject_listView* object);
uint8_t ListViewTreeRequest(VFormObject_listView* object, nexa::sLONG request, TreeRequestRecord* record);
void ForgetListViewDelegate(VFormObject_listView* object, const IListViewDelegate* delegate);
