#include "forms/objects/controls/VFormObject_ComboBox.h"

#include "design/specs/VEntryAttributes.h"
#include "forms/EntryValidation.h"
#include "forms/objects/controls/ArrayControls.h"
#include "forms/records/VFormRecords.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPolygon.h"

using nexa::sLONG;
using nexa::VString;

bool VFormObject_ComboBox::IsBoundToArray() const {
  return IsArrayControlType(const_cast<VFormObject_ComboBox*>(this));
}

bool VFormObject_ComboBox::IsAutomaticInsertion() const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->entryAttributes && r->entryAttributes->option587 != 0;
}

void VFormObject_ComboBox::SetAutomaticInsertion(bool flag) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  if (!r->entryAttributes) r->entryAttributes = std::make_unique<VEntryAttributes>();
  r->entryAttributes->option587 = flag ? 1 : 0;
}

void VFormObject_ComboBox::GetDisplayText(VString& outText, sLONG* outJustification) const {
  if (!IsBoundToArray()) {
    VFormObject_TextEdit::GetDisplayText(outText, outJustification);
    return;
  }
  GetArrayItemText(const_cast<VFormObject_ComboBox*>(this), 0, outText, nullptr, false);
  if (outJustification) *outJustification = 0;
}

bool VFormObject_ComboBox::FormatValue(VString& outText) const {
  if (!IsBoundToArray()) return VFormObject_TextEdit::FormatValue(outText);
  return GetArrayItemText(const_cast<VFormObject_ComboBox*>(this), 0, outText, nullptr, true);
}

void VFormObject_ComboBox::StoreTypedText(const VString& text) {
  if (!IsBoundToArray()) {
    SetTextValue(text);
    return;
  }
  VDataSource_array_ptr array(this);
  if (!array.Get()) return;
  const uint8_t type = EntryValueType(GetValueType());
  if (IsTextValueType(type)) {
    array->SetTextElement(0, text);
    // A new text joins the list when the object asks for it.
    if (IsAutomaticInsertion() && !text.IsEmpty()) {
      bool found = false;
      VString element;
      for (sLONG i = 1, count = array->GetCount(); i <= count && !found; ++i)
        found = array->GetTextElement(i, element) == 0 && element.EqualToStringRaw(text);
      if (!found) array->AppendText(text);
    }
  } else {
    ValueCell cell{};
    InitValueCell(VT_UNDEFINED, 0, &cell);
    if (ValidateEntry(text, type, &cell, nullptr, nullptr)) array->SetElementCell(0, &cell, 0);
    DisposeValueCellContent(&cell);
  }
  array->SetSelectedElement(0);
}

bool VFormObject_ComboBox::ChooseListItem(sLONG position) {
  if (!IsBoundToArray()) return false;
  {
    VDataSource_array_ptr array(this);
    if (!array.Get() || position < 1 || position > array->GetCount()) return false;
    ValueCell cell{};
    bool owned = false;
    if (array->GetElementCell(position, &cell, &owned) != 0) return false;
    array->SetElementCell(0, &cell, 0);
    if (owned) DisposeValueCellContent(&cell);
  }
  VString text;
  FormatValue(text);
  if (IsEditing()) {
    SetText(text, false, false);
    SetSelection(0, text.GetLength());
  }
  Invalidate(false, false);
  return true;
}

bool VFormObject_ComboBox::CanLoseFocus(bool validate) {
  // What was typed is checked as any entry is; once taken it becomes the value.
  if (IsModified(true, 0)) {
    VString text;
    GetText(text, false);
    if (!validate || ValidateAndStore(text)) StoreTypedText(text);
  }
  return VFormObject_TextEdit::CanLoseFocus(validate);
}

bool VFormObject_ComboBox::KeyDown(const VFormKeyEvent& event) {
  if ((event.keyCode != 38 && event.keyCode != 40) || !IsBoundToArray()) return VFormObject_TextEdit::KeyDown(event);
  // The item after (before) the one element 0 holds, without showing the list.
  VString current, item;
  FormatValue(current);
  sLONG at = 0, count = 0;
  {
    VDataSource_array_ptr array(this);
    count = array.Get() ? array->GetCount() : 0;
    for (sLONG i = 1; i <= count && at == 0; ++i)
      if (GetArrayItemText(this, i, item, nullptr, true) && item.EqualToStringRaw(current)) at = i;
  }
  const sLONG next = event.keyCode == 40 ? at + 1 : (at == 0 ? count : at - 1);
  if (next >= 1 && next <= count && ChooseListItem(next)) SetModified(true);
  RaiseEvent(kFormEventBeforeKey, 0, true, true);
  RaiseEvent(kFormEventAfterEdit, 0, true, true);
  return true;
}

namespace {

constexpr nexa::GReal kComboArrowWidth = 16;

}  // namespace

bool VFormObject_ComboBox::HitsArrow(const VFormPoint& point) const {
  if (IsHidden()) return false;
  nexa::VRect bounds;
  GetWindowBounds(bounds);
  return bounds.HitTest(nexa::VPoint(point.h, point.v)) && point.h >= bounds.GetRight() - kComboArrowWidth;
}

bool VFormObject_ComboBox::OpenList(sLONG code) {
  saisierec* controller = GetInputController();
  if (!controller || !IsBoundToArray() || IsReadOnly()) return false;
  nexa::VRefPtr<nexa::VMenu> menu = nexa::VRefPtr<nexa::VMenu>::Adopt(NewArrayPopupMenu(this, GetRecord(), true, nullptr));
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()));
  if (!menu || window.IsNull()) return false;
  nexa::VRect bounds;
  GetWindowBounds(bounds);
  nexa::VPoint where(bounds.GetX(), bounds.GetBottom());
  window.LocalToGlobal(where);
  nexa::VRefPtr<nexa::VMenuItem> chosen = menu->TrackPopup(where, window.GetNativeWindow(), false);
  if (!chosen || !ChooseListItem(chosen->GetCommandID().GetLong())) return false;
  SetModified(true);
  RaiseClick(code);
  RaiseEvent(kFormEventAfterEdit, 0, true, true);
  return true;
}

void VFormObject_ComboBox::MouseDown(const VFormMouseEvent& event) {
  if (!event.rightButton && HitsArrow(event.where)) {
    if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
    OpenList(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
    return;
  }
  VFormObject_TextEdit::MouseDown(event);
}

void VFormObject_ComboBox::Draw(nexa::VGraphicContext* context, sLONG mode) {
  VFormObject_TextEdit::Draw(context, mode);
  if (!context || IsHidden()) return;
  nexa::VRect bounds;
  GetWindowBounds(bounds);
  // The arrow that opens the list, over the entry's right end.
  nexa::VRect box(bounds.GetRight() - kComboArrowWidth, bounds.GetY() + 1, kComboArrowWidth - 1, bounds.GetHeight() - 2);
  context->SetFillColor(nexa::VColor(221, 221, 221));
  context->FillRect(box);
  const nexa::GReal cx = box.GetX() + box.GetWidth() / 2, cy = box.GetY() + box.GetHeight() / 2;
  nexa::VPolygon arrow;
  arrow.AddPoint(cx - 4, cy - 2);
  arrow.AddPoint(cx + 4, cy - 2);
  arrow.AddPoint(cx, cy + 2);
  arrow.Close();
  context->SetFillColor(nexa::VColor(0, 0, 0));
  context->FillPolygon(arrow);
}
