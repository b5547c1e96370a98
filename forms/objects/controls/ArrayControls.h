#pragma once
// What the controls that show an array (pop-up menus, drop-down lists, combo boxes, tab
// controls) and the picture buttons and menus share: the array behind a control held for one
// use, the text of an element, stepping the selection, the pop-up menu of the elements, radio
// button groups, and the cells of a picture cut into a grid.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class VDataSource_array;
class VFormObject_Control;
class VObjectRecord;
namespace nexa {
class IMenuDelegate;
class VMenu;
}  // namespace nexa

// The control's array for one use: holders on one control share one loaded array, and what
// changed is written back when the last one ends.
class VDataSource_array_ptr : public nexa::VObject {
 public:
  explicit VDataSource_array_ptr(VFormObject_Control* control);
  ~VDataSource_array_ptr() override;
  VDataSource_array_ptr(const VDataSource_array_ptr&) = delete;
  VDataSource_array_ptr& operator=(const VDataSource_array_ptr&) = delete;
  VDataSource_array* operator->() const { return fArray; }
  VDataSource_array* Get() const { return fArray; }

 private:
  VFormObject_Control* fControl;  // not retained
  VDataSource_array* fArray;
};

// The display text of element n (from 1) through the control's format ("!" or raw: none); the
// number it holds when numeric. False, with an empty text, when the element cannot be read.
bool GetArrayItemText(VFormObject_Control* control, nexa::sLONG element, nexa::VString& outText,
                      double* outNumber, bool raw);
// An element that can be chosen: readable, and not "-" (a separator line).
bool IsSelectableArrayItem(VFormObject_Control* control, nexa::sLONG element);
// The selection moves to the previous (next) element that can be chosen.
void SelectPreviousArrayItem(VFormObject_Control* control);
void SelectNextArrayItem(VFormObject_Control* control);
// A menu of the elements (at most 255; "-" a separator), each item identified by its element
// number; null for a disabled control or an empty array. The caller owns it.
nexa::VMenu* NewArrayPopupMenu(VFormObject_Control* control, VObjectRecord* record, bool localize,
                               nexa::IMenuDelegate* delegate);

// Controls whose value is an array (type codes 14 to 18, 21, 34).
bool IsArrayControlType(VFormObject_Control* control);
// Buttons whose value goes back to 0 once their click was handled.
bool ResetsValueAfterClick(const VObjectRecord* record);
bool HasDisplayFormat(const VFormObject_Control* control);

// Every other radio button of the control's group that is on goes off.
void UncheckOtherRadioButtons(VFormObject_Control* control);
// The next (previous) radio button of the record's group in the list, going round; the group is
// the radio buttons whose names start with the same character. Null when it has no other member.
VObjectRecord* FindRadioButtonInGroup(VObjectRecord* record, VObjectRecord* list, bool backwards);

// The rectangle of cell (from 1, row by row) of a picture cut into columns and rows with gaps
// between them; false for a cell outside the grid.
bool GetPictureCellRect(nexa::sLONG cell, const nexa::VRect& picture, nexa::VRect& outCell, nexa::sLONG columns,
                        nexa::sLONG rows, nexa::GReal horizontalGap, nexa::GReal verticalGap);
// The cell under the point; the default when the point lies outside the rectangle.
nexa::sLONG FindPictureCellAt(const nexa::VPoint& point, const nexa::VRect& rect, nexa::sLONG columns, nexa::sLONG rows,
                              nexa::sLONG outside);
