#include "forms/objects/controls/VFormObject_DropDown.h"

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/controls/ArrayControls.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "lists/VTree.h"
#include "lists/VTreeMenus.h"
#include "lists/VTreeWalks.h"
#include "platform/pictor/VFont.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPolygon.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

constexpr nexa::GReal kArrowWidth = 16;

// Hierarchical pop-up menus show lists only.
constexpr sLONG kControlHierarchicalPopUp = 24;

}  // namespace

VFormObject_DropDown::VFormObject_DropDown(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source), VControlListLink(this) {}

// The link leaves the list as the object goes, telling nothing to a half-gone object.
VFormObject_DropDown::~VFormObject_DropDown() = default;

// --- a view of a list --------------------------------------------------------------------------

VTreeItem* VFormObject_DropDown::RetainCurrentDisplayItem() const {
  if (fCurrentItem) fCurrentItem->Retain();
  return fCurrentItem.Get();
}

void VFormObject_DropDown::SetCurrentDisplayItem(VTreeItem* item, sLONG position) {
  fCurrentItem = nexa::VRefPtr<VTreeItem>(item);
  fCurrentPosition = item ? position : 0;
  Invalidate(false, false);
}

void VFormObject_DropDown::ApplyPendingSelection(VTree* list) {
  if (!list->HasPendingReferences() && !list->HasPendingPositions()) return;
  if (list->HasPendingReferences()) {
    auto item = nexa::VRefPtr<VTreeItem>::Adopt(RetainItemByRef(list, list->GetPendingReference(1)));
    if (item) SetCurrentDisplayItem(item.Get(), GetPositionOfItem(list, item.Get(), false));
  }
  if (list->HasPendingPositions()) {
    const sLONG position = list->GetPendingPosition(1);
    auto item = nexa::VRefPtr<VTreeItem>::Adopt(RetainItemAtPosition(list, position, false));
    if (item) SetCurrentDisplayItem(item.Get(), position);
  }
  list->Reset();
}

void VFormObject_DropDown::ForgetRemovedItems(VTree* list) {
  if (!fCurrentItem) return;
  if (list && list->ContainsItem(fCurrentItem.Get(), true)) {
    // Items before it may have gone: its position among all items follows.
    fCurrentPosition = GetPositionOfItem(list, fCurrentItem.Get(), false);
    return;
  }
  fCurrentItem = nullptr;
  fCurrentPosition = 0;
}

nexa::VRefPtr<nexa::VMenuItem> VFormObject_DropDown::TrackMenuUnderBox(nexa::VMenu* menu) {
  nexa::VWindow window = GetFormWindow();
  if (window.IsNull()) return nullptr;
  VRect bounds;
  GetWindowBounds(bounds);
  nexa::VPoint where(bounds.GetX(), bounds.GetBottom());
  window.LocalToGlobal(where);
  nexa::VRefPtr<nexa::VMenuItem> chosen = menu->TrackPopup(where, window.GetNativeWindow(), false);
  Invalidate(false, false);
  return chosen;
}

nexa::VWindow VFormObject_DropDown::GetFormWindow() const {
  saisierec* controller = GetInputController();
  return nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
}

nexa::VRefPtr<nexa::VFont> VFormObject_DropDown::RetainListFont() const {
  if (VLayoutObjectFontSpec* spec = GetFontSpec(); spec && !spec->fontName.IsEmpty()) {
    nexa::uLONG face = 0;
    if (spec->style & 1) face |= nexa::KFS_BOLD;
    if (spec->style & 2) face |= nexa::KFS_ITALIC;
    if (spec->style & 4) face |= nexa::KFS_UNDERLINE;
    return nexa::VRefPtr<nexa::VFont>::Adopt(
        nexa::VFont::RetainFont(spec->fontName, face, spec->size > 0 ? spec->size : 12, 72));
  }
  return nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(VString("Arial"), 0, 12, 72));
}

bool VFormObject_DropDown::OpenTreeMenu(sLONG code) {
  saisierec* controller = GetInputController();
  VTree* list = GetList();
  if (!controller || !list || IsReadOnly() || !IsEnabled()) return false;
  nexa::VRefPtr<nexa::VFont> font = RetainListFont();
  const sLONG options = GetControlKind() == kControlHierarchicalPopUp ? kTreeMenuDisableNotEnterable : 0;
  auto menu = nexa::VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(list, font.Get(), VString(), nullptr, -1, options));
  nexa::VRefPtr<nexa::VMenuItem> chosen = TrackMenuUnderBox(menu.Get());
  // Without a depth limit a command's number is its item's position among all items.
  const sLONG position = chosen ? chosen->GetCommandID().GetLong() : 0;
  auto item = nexa::VRefPtr<VTreeItem>::Adopt(position > 0 ? RetainItemAtPosition(list, position, false) : nullptr);
  if (!item) return false;
  const bool changed = item.Get() != fCurrentItem.Get();
  SetCurrentDisplayItem(item.Get(), position);
  RaiseChoiceEvents(code, changed);
  return true;
}

bool VFormObject_DropDown::StepTreeItem(bool forward) {
  VTree* list = GetList();
  if (!list) return false;
  // Steps over the items a menu offers as commands: no separators, no items with sub-menus.
  const sLONG count = CountItems(list, true);
  for (sLONG p = fCurrentPosition + (forward ? 1 : -1); p >= 1 && p <= count; p += forward ? 1 : -1) {
    auto item = nexa::VRefPtr<VTreeItem>::Adopt(RetainItemAtPosition(list, p, false));
    if (!item || item->HasChildren() || item->GetDisplayText() == VString("-")) continue;
    SetCurrentDisplayItem(item.Get(), p);
    return true;
  }
  return false;
}

bool VFormObject_DropDown::Update(bool force) {
  const bool updated = VFormObject_Control::Update(force);
  LinkToVariableList();
  return updated;
}

void VFormObject_DropDown::Attach(sLONG mode) {
  VFormObject_Control::Attach(mode);
  LinkToVariableList();
}

// --- the closed box and its menu ---------------------------------------------------------------

void VFormObject_DropDown::GetCurrentText(VString& outText) const {
  outText.Clear();
  if (ShowsList()) {
    if (fCurrentItem) outText = fCurrentItem->GetDisplayText();
    return;
  }
  auto* self = const_cast<VFormObject_DropDown*>(this);
  VDataSource_array_ptr array(self);
  if (!array.Get()) return;
  const sLONG selected = array->GetSelectedElement();
  if (selected >= 1 && selected <= array->GetCount()) GetArrayItemText(self, selected, outText, nullptr, GetControlKind() == 5);
}

bool VFormObject_DropDown::SetValueFromListIndex(sLONG position) {
  VDataSource_array_ptr array(this);
  if (!array.Get() || position < 1 || position > array->GetCount()) return false;
  if (array->GetSelectedElement() == position) return false;
  array->SetSelectedElement(nexa::sWORD(position));
  return true;
}

void VFormObject_DropDown::RaiseChoiceEvents(sLONG code, bool changed) {
  ReloadBoundToken(true);
  Invalidate(false, false);
  RaiseClick(code);
  if (changed) RaiseEvent(kFormEventDataChange, 0, true, true);
}

bool VFormObject_DropDown::OpenList(sLONG code) {
  if (LinkToVariableList()) return OpenListOfTree(code);
  saisierec* controller = GetInputController();
  if (!controller || IsReadOnly() || !IsEnabled() || !IsArrayControlType(this)) return false;
  nexa::VRefPtr<nexa::VMenu> menu =
      nexa::VRefPtr<nexa::VMenu>::Adopt(NewArrayPopupMenu(this, GetRecord(), true, nullptr));
  nexa::VRefPtr<nexa::VMenuItem> chosen = menu ? TrackMenuUnderBox(menu.Get()) : nullptr;
  if (!chosen) return false;
  RaiseChoiceEvents(code, SetValueFromListIndex(chosen->GetCommandID().GetLong()));
  return true;
}

void VFormObject_DropDown::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  LinkToVariableList();
  VIObj obj;
  FillDrawingState(obj);
  if (IsShownPressed()) obj.trackState = kTrackPressed;
  VString current;
  GetCurrentText(current);
  if (obj.GetPainter()->DrawsKind(obj.drawKind)) {
    obj.title = current;
    obj.Draw(context);
    DrawFocus(context);
    return;
  }
  const nexa::uLONG track = obj.trackState;
  obj.SetKind(kDrawPushButton, IsEnabled() && !IsReadOnly());
  obj.trackState = track;
  obj.title = VString();
  obj.Draw(context);
  const VRect& b = obj.GetBounds();
  VRect text = b;
  text.SetLeft(b.GetLeft() + 4);
  text.SetRight(b.GetRight() - kArrowWidth);
  GCVI_Handler* painter = obj.painter ? obj.painter : GCVI_Handler::GetBasePainter();
  nexa::VColor fore, back;
  painter->GetColors(obj, fore, back);
  context->SetTextColor(fore);
  painter->DrawText(context, obj, current, text, nexa::AL_LEFT);
  // The arrow says that it opens.
  const nexa::GReal cx = b.GetRight() - kArrowWidth / 2, cy = b.GetY() + b.GetHeight() / 2;
  nexa::VPolygon arrow;
  arrow.AddPoint(cx - 4, cy - 2);
  arrow.AddPoint(cx + 4, cy - 2);
  arrow.AddPoint(cx, cy + 2);
  arrow.Close();
  context->SetFillColor(fore);
  context->FillPolygon(arrow);
  DrawFocus(context);
}

void VFormObject_DropDown::SetButtonStyle(sLONG style) {
  if (VActiveObjectRecord* r = GetActiveRecord()) r->actionCode = nexa::uBYTE(style == 15 ? 15 : 0);
}

void VFormObject_DropDown::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  OpenList(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

bool VFormObject_DropDown::StepSelection(bool forward) {
  if (ShowsList()) return StepTreeItem(forward);
  VDataSource_array_ptr array(this);
  if (!array.Get()) return false;
  const sLONG before = array->GetSelectedElement();
  if (forward)
    SelectNextArrayItem(this);
  else
    SelectPreviousArrayItem(this);
  return array->GetSelectedElement() != before;
}

bool VFormObject_DropDown::KeyDown(const VFormKeyEvent& event) {
  if (IsReadOnly() || !IsEnabled()) return false;
  if (event.keyCode == 38 || event.keyCode == 40) {
    if (StepSelection(event.keyCode == 40)) {
      ReloadBoundToken(true);
      RaiseEvent(kFormEventDataChange, 0, true, true);
    }
    return true;
  }
  // Space opens the list, as a click does.
  if (event.keyCode == 32 || event.character == u' ') {
    OpenList(kFormEventClick);
    return true;
  }
  return false;
}

bool VFormObject_DropDown::MouseWheel(const VFormWheelEvent& event) {
  if (GetControlKind() != 26 || IsReadOnly() || !IsEnabled() || event.deltaY == 0) return false;
  if (!StepSelection(event.deltaY > 0)) return false;
  ReloadBoundToken(true);
  RaiseEvent(kFormEventDataChange, 0, true, true);
  return true;
}

VFormObject* VFormObject_DropDown::Duplicate(VDuplicateFromObjectParam& parameters) {
  VDataSource* source = parameters.GetDataSource();
  // Only an array can be shown.
  if (source && EntryValueType(source->GetValueType(nullptr)) == source->GetValueType(nullptr)) return nullptr;
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_DropDown(GetFormContext(), record, GetPage(), source);
  record->object = copy;
  copy->CopyStateFrom(*this);
  if (!source) copy->ApplyJSONProperties(0);
  return copy;
}
