#include "forms/objects/controls/ArrayControls.h"

#include <cmath>

#include "forms/VFormContext.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "language/values/ValueCell.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fenestra/VMenu.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxMenuItems = 255;
constexpr sLONG kControlRadioButton = 3;

bool IsSeparatorText(const VString& text) { return text == VString("-"); }

bool IsRadioButton(const VObjectRecord* record) {
  auto* active = record && record->kind == kRecordActive ? static_cast<const VActiveObjectRecord*>(record) : nullptr;
  return active && active->controlKind == kControlRadioButton;
}

}  // namespace

VDataSource_array_ptr::VDataSource_array_ptr(VFormObject_Control* control)
    : fControl(control), fArray(control ? control->AcquireArrayView() : nullptr) {}

VDataSource_array_ptr::~VDataSource_array_ptr() {
  if (fControl && fArray) fControl->ReleaseArrayView();
}

bool GetArrayItemText(VFormObject_Control* control, sLONG element, VString& outText, double* outNumber, bool raw) {
  outText.Clear();
  if (outNumber) *outNumber = 0;
  if (!control) return false;
  VString format;
  control->GetFormat(format, 0);
  if (raw || format == VString("!")) format.Clear();
  VDataSource_array_ptr array(control);
  if (!array.Get()) return false;
  ValueCell cell{};
  bool owned = false;
  if (array->GetElementCell(element, &cell, &owned) != 0) return false;
  if (outNumber) {
    switch (cell.type) {
      case 1: *outNumber = cell.u.real; break;
      case 8: *outNumber = cell.u.integer; break;
      case 9: *outNumber = cell.u.longint; break;
      default: break;
    }
  }
  const bool ok = VFormObject::FormatValueForEdit(&cell, nullptr, format, outText);
  if (owned) DisposeValueCellContent(&cell);
  return ok;
}

bool IsSelectableArrayItem(VFormObject_Control* control, sLONG element) {
  VString text;
  return GetArrayItemText(control, element, text, nullptr, false) && !IsSeparatorText(text);
}

void SelectPreviousArrayItem(VFormObject_Control* control) {
  VDataSource_array_ptr array(control);
  if (!array.Get()) return;
  const sLONG selected = array->GetSelectedElement();
  if (selected <= 1) return;
  sLONG reached = 0;
  for (sLONG n = selected - 1; n >= 1 && !reached; --n)
    if (IsSelectableArrayItem(control, n)) reached = n;
  array->SetSelectedElement(sWORD(reached));
  control->Invalidate(false, false);
}

void SelectNextArrayItem(VFormObject_Control* control) {
  VDataSource_array_ptr array(control);
  if (!array.Get()) return;
  const sLONG count = array->GetCount();
  for (sLONG n = array->GetSelectedElement() + 1; n <= count; ++n) {
    if (!IsSelectableArrayItem(control, n)) continue;
    array->SetSelectedElement(sWORD(n));
    control->Invalidate(false, false);
    return;
  }
}

VMenu* NewArrayPopupMenu(VFormObject_Control* control, VObjectRecord* record, bool, IMenuDelegate* delegate) {
  if (!control || !control->IsEnabled()) return nullptr;
  VDataSource_array_ptr array(control);
  if (!array.Get()) return nullptr;
  sLONG count = array->GetCount();
  if (count <= 0) return nullptr;
  count = count <= kMaxMenuItems - 1 ? count : kMaxMenuItems;
  const bool raw = record && record->kind == kRecordActive &&
                   static_cast<VActiveObjectRecord*>(record)->controlKind == 5;
  auto* menu = new VMenu();
  for (sLONG i = 1; i <= count; ++i) {
    VString text;
    GetArrayItemText(control, i, text, nullptr, raw);
    if (IsSeparatorText(text)) {
      menu->AppendSeparator();
    } else {
      VString id;
      id.FromLong(i);
      menu->AppendItem(text, id, delegate);
    }
  }
  return menu;
}

bool IsArrayControlType(VFormObject_Control* control) {
  switch (control ? control->GetValueType() : 0) {
    case 14: case 15: case 16: case 17: case 18: case 21: case 34: return true;
    default: return false;
  }
}

bool ResetsValueAfterClick(const VObjectRecord* record) {
  if (!record || record->kind != kRecordActive) return false;
  const auto* active = static_cast<const VActiveObjectRecord*>(record);
  switch (active->controlKind) {
    case 2: case 7: case 8: case 18: case 28: case 29: return true;
    case 27: return (active->pictureOption & 0x20) != 0;
    default: return false;
  }
}

bool HasDisplayFormat(const VFormObject_Control* control) {
  if (!control) return false;
  VString format;
  control->GetFormat(format, 0);
  return format != VString("!");
}

void UncheckOtherRadioButtons(VFormObject_Control* control) {
  VFormContext* form = control ? control->GetFormContext() : nullptr;
  if (!form) return;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    auto* other = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(r));
    if (!other || other == control || !control->IsSameRadioGroup(other) || other->GetValueAsLong() == 0) continue;
    other->SetLongValue(0);
    other->Invalidate(false, false);
  }
}

VObjectRecord* FindRadioButtonInGroup(VObjectRecord* record, VObjectRecord* list, bool backwards) {
  if (!IsRadioButton(record) || record->name.IsEmpty()) return nullptr;
  const VString initial = record->name.GetSubString(1, 1);
  VObjectRecord *first = nullptr, *last = nullptr, *before = nullptr, *after = nullptr;
  bool passed = false;
  for (VObjectRecord* r = list; r; r = r->next) {
    if (r == record) {
      passed = true;
      continue;
    }
    if (!IsRadioButton(r) || r->name.IsEmpty() || !r->name.GetSubString(1, 1).EqualToString(initial)) continue;
    if (!first) first = r;
    last = r;
    if (!passed) before = r;
    if (passed && !after) after = r;
  }
  if (backwards) return before ? before : last;
  return after ? after : first;
}

bool GetPictureCellRect(sLONG cell, const VRect& picture, VRect& outCell, sLONG columns, sLONG rows,
                        GReal horizontalGap, GReal verticalGap) {
  if (columns < 1 || rows < 1 || cell < 1 || cell > columns * rows) return false;
  // One axis: the span is shared out among the cells left, each after the gap; a last pixel
  // that the division would leave over goes to every cell.
  auto place = [](GReal start, GReal span, sLONG count, sLONG index, GReal gap, GReal& outStart, GReal& outSize) {
    const bool extra = std::fmod(span, GReal(count)) == 1;
    GReal remaining = extra ? span - 1 : span;
    sLONG left = count;
    GReal at = start;
    for (sLONG i = 0; i < index; ++i) {
      const GReal size = remaining / left;
      at += gap + size;
      remaining -= size;
      --left;
    }
    outStart = at;
    outSize = remaining / left + (extra ? 1 : 0);
  };
  GReal x = 0, y = 0, w = 0, h = 0;
  place(picture.GetX(), picture.GetWidth(), columns, (cell - 1) % columns, horizontalGap, x, w);
  place(picture.GetY(), picture.GetHeight(), rows, (cell - 1) / columns, verticalGap, y, h);
  outCell = VRect(x, y, w, h);
  return true;
}

sLONG FindPictureCellAt(const VPoint& point, const VRect& rect, sLONG columns, sLONG rows, sLONG outside) {
  if (columns < 1 || rows < 1 || !rect.HitTest(point)) return outside;
  auto index = [](sLONG offset, sLONG span, sLONG count) {
    sLONG at = 0, remaining = span;
    for (sLONG i = 0; i < count; ++i) {
      const sLONG size = remaining / (count - i);
      if (offset < at + size || i == count - 1) return i;
      at += size;
      remaining -= size;
    }
    return count - 1;
  };
  const sLONG column = index(sLONG(point.GetX() - rect.GetX()), sLONG(rect.GetWidth()), columns);
  const sLONG row = index(sLONG(point.GetY() - rect.GetY()), sLONG(rect.GetHeight()), rows);
  return row * columns + column + 1;
}
