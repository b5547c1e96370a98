#pragma once
// Requests a list box cannot carry out when they arrive (a scroll to a row of an array just
// resized, an expansion of breaks rebuilt only at the next update, a scroll the grid view asks
// for in the middle of its layout) wait as operations in one of two lists: those that run
// before the list box is brought in line with its arrays, and those that run after.
#include <deque>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VFormGrid;

class VGridAsyncOperation {
 public:
  virtual ~VGridAsyncOperation();
  // True when the list box must be drawn again.
  virtual bool Execute(VFormGrid* listBox) = 0;

 protected:
  // The arguments, pushed in order and taken back from the end.
  void Push(nexa::sLONG value) { fArguments.push_back(value); }
  nexa::sLONG Pop();

 private:
  std::deque<nexa::sLONG> fArguments;
};

// A cell brought into view: with align, its row to the top and its column to the left; row -1
// is the first selected row shown.
class VGridAsyncOpScrollList : public VGridAsyncOperation {
 public:
  VGridAsyncOpScrollList(nexa::sLONG row, nexa::sLONG column, bool align);
  bool Execute(VFormGrid* listBox) override;
};

// A scroll of the grid view by amounts in a unit.
class VGridAsyncOpScrollFrame : public VGridAsyncOperation {
 public:
  VGridAsyncOpScrollFrame(nexa::sLONG unit, nexa::sLONG horizontal, nexa::sLONG vertical);
  bool Execute(VFormGrid* listBox) override;
};

// Breaks folded or unfolded (the kinds of the list box's ExpandCollapse).
class VGridAsyncOpExpandCollapse : public VGridAsyncOperation {
 public:
  VGridAsyncOpExpandCollapse(bool collapse, bool recursive, nexa::sLONG kind, nexa::sLONG row, nexa::sLONG level);
  bool Execute(VFormGrid* listBox) override;
};

// Rows selected (mode 0 replace, 1 add, 2 remove).
class VGridAsyncOp_SelectRows : public VGridAsyncOperation {
 public:
  VGridAsyncOp_SelectRows(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool notify);
  bool Execute(VFormGrid* listBox) override;
};

// The source of a selection list box changed: a named selection, or the current selection of
// a table (named false), with its highlight set.
class VGridAsyncOp_SetTableSelection : public VGridAsyncOperation {
 public:
  VGridAsyncOp_SetTableSelection(bool named, nexa::sLONG table, const nexa::VString& selectionName,
                                 const nexa::VString& setName);
  bool Execute(VFormGrid* listBox) override;

 private:
  bool fNamed;
  nexa::sLONG fTable;
  nexa::VString fSelectionName, fSetName;
};

// The two lists of a list box: each runs in the order the requests came, an operation added
// while its list runs runs in the same turn; a list box that goes away drops them unrun.
class VGridAsyncOperations {
 public:
  void Add(VGridAsyncOperation* operation, bool before);
  // Runs the list and empties it; true when one asked for a redraw.
  bool Run(VFormGrid* listBox, bool before);
  size_t CountPending(bool before) const { return (before ? fBefore : fAfter).size(); }

 private:
  std::vector<std::unique_ptr<VGridAsyncOperation>> fBefore, fAfter;
};
