#pragma once
// Walks what an object reference designates in a list box: the list box itself, then its
// columns, headers and footers, each in column order. A name matches with its wildcards, a
// pointer the variable of the item (a column's data, a header's or footer's variable); in a
// hierarchical list box a pointer may match one level's array of the first column.
#include "platform/fundus/Kernel.h"

class VFormObject_ListBox;
class VFormObjectRef;

class VGridItemIterator {
 public:
  enum : nexa::sLONG { kItemListBox = 0, kItemColumn = 1, kItemHeader = 2, kItemFooter = 3 };

  VGridItemIterator(const VFormObject_ListBox& list, const VFormObjectRef* reference, bool listBox, bool columns,
                    bool headers, bool footers);

  // The next item that matches: its kind, its column (0 for the list box) and, for a column, the
  // level it matched (from 1; 1 for a match by name or without hierarchy). False when no more.
  bool Next(nexa::sLONG* outKind, nexa::sLONG* outColumn, nexa::sLONG* outSubIndex);

  // The language's object type of an item kind: 7 list box, 9 column, 8 header, 10 footer.
  static nexa::sLONG ObjectTypeOfKind(nexa::sLONG kind);
  // The object type of the first item the reference designates; 7 for none or no reference.
  static nexa::sLONG ObjectTypeOf(const VFormObject_ListBox& list, const VFormObjectRef* reference);

 private:
  bool Matches(nexa::sLONG kind, nexa::sLONG col, nexa::sLONG* outSubIndex) const;

  const VFormObject_ListBox& fList;
  const VFormObjectRef* fReference;
  bool fKinds[4];
  nexa::sLONG fKind = kItemListBox, fColumn = 0;
};
