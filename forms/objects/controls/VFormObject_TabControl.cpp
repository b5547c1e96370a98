#include "forms/objects/controls/VFormObject_TabControl.h"

#include <algorithm>

#include "forms/VFormContext.h"
#include "forms/objects/controls/ArrayControls.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "language/values/VDataSource_proxy.h"
#include "lists/VTree.h"
#include "lists/VTreeWalks.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VFormObject_TabControl::VFormObject_TabControl(VFormContext* context, VObjectRecord* record, sLONG page,
                                               VDataSource* source)
    : VFormObject_Control(context, record, page, source), VControlListLink(this) {}

// The link leaves the list as the object goes, telling nothing to a half-gone object.
VFormObject_TabControl::~VFormObject_TabControl() = default;

sLONG VFormObject_TabControl::CountTabs() const { return GetArraySize(); }

sLONG VFormObject_TabControl::GetArraySize() const {
  if (VTree* list = GetList()) return list->GetItemCount();
  return VFormObject_Control::GetArraySize();
}

VString VFormObject_TabControl::GetArrayElementText(sLONG element) const {
  if (VTree* list = GetList()) {
    VTreeItem* item = list->GetItemAt(element);
    return item ? item->GetDisplayText() : VString();
  }
  return VFormObject_Control::GetArrayElementText(element);
}

sLONG VFormObject_TabControl::GetArraySelection() const {
  return GetList() ? fCurrentTab : VFormObject_Control::GetArraySelection();
}

void VFormObject_TabControl::ApplyPendingSelection(VTree* list) {
  if (!list->HasPendingReferences() && !list->HasPendingPositions()) return;
  sLONG tab = 0;
  if (list->HasPendingReferences()) {
    auto item = nexa::VRefPtr<VTreeItem>::Adopt(RetainItemByRef(list, list->GetPendingReference(1)));
    tab = GetTopLevelIndexOfItem(list, item.Get());
  } else {
    tab = list->GetPendingPosition(1);
  }
  if (tab >= 1 && tab <= list->GetItemCount()) SetCurrentTab(tab);
  list->Reset();
}

void VFormObject_TabControl::ForgetRemovedItems(VTree* list) {
  // The current tab stays within the tabs left.
  const sLONG count = list ? list->GetItemCount() : 0;
  if (count > 0 && fCurrentTab > count) fCurrentTab = count;
}

void VFormObject_TabControl::LayoutByPainter(nexa::VGraphicContext* context, VIObj& obj, VI_TabInfoBlock& tabs) const {
  FillDrawingState(obj);
  GCVI_Handler* painter = obj.GetPainter();
  tabs = VI_TabInfoBlock(*this, obj.IsEnabled(), fFirstVisibleTab + 1);
  tabs.currentTab = nexa::sWORD(std::clamp<sLONG>(fCurrentTab, 1, std::max<sLONG>(tabs.tabCount, 1)) - 1);
  for (sLONG i = 0; i < tabs.tabCount; ++i) tabs.tabs[size_t(i)].current = i == tabs.currentTab;
  tabs.pressedTab = nexa::sWORD(fPressedTab);
  obj.infoBlock = &tabs;
  obj.trackState = kTrackRest;
  if (context) {
    painter->LayoutTabs(context, obj);
  } else {
    // Hit tests have no context of their own: measure on a scratch one.
    nexa::VRefPtr<nexa::VGraphicContext> scratch =
        nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(1, 1));
    scratch->BeginUsingContext();
    painter->ApplyFont(scratch.Get(), obj);
    painter->LayoutTabs(scratch.Get(), obj);
    scratch->EndUsingContext();
  }
}

VRect VFormObject_TabControl::GetTabRect(sLONG index) const {
  VIObj obj;
  VI_TabInfoBlock tabs;
  LayoutByPainter(nullptr, obj, tabs);
  const bool visible = index >= tabs.firstVisibleTab && index <= tabs.lastVisibleTab;
  return visible && index < sLONG(tabs.tabs.size()) ? tabs.tabs[size_t(index)].rect : VRect();
}

sLONG VFormObject_TabControl::FindTabAt(const VFormPoint& where) const {
  const nexa::VPoint point(where.h, where.v);
  for (sLONG i = 0, count = CountTabs(); i < count; ++i)
    if (GetTabRect(i).HitTest(point)) return i;
  return -1;
}

void VFormObject_TabControl::SetCurrentTab(sLONG tab) {
  fCurrentTab = tab;
  Invalidate(false, false);
}

void VFormObject_TabControl::SetButtonStyle(sLONG style) {
  if (VActiveObjectRecord* r = GetActiveRecord())
    r->actionCode = nexa::uBYTE(style == kButtonStylePageSelection ? style : 0);
}

void VFormObject_TabControl::SyncWithPage() {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->actionCode != kButtonStylePageSelection) return;
  VFormContext* context = GetFormContext();
  sLONG page = context ? context->GetCurrentPage() : 0;
  if (IsArrayControlType(this)) {
    VDataSource_array_ptr array(this);
    if (!array.Get()) return;
    page = std::min(page, array->GetCount());
    if (page != array->GetSelectedElement()) array->SetSelectedElement(nexa::sWORD(page));
  }
  if (page != fCurrentTab) SetCurrentTab(page);
}

void VFormObject_TabControl::Loaded(sLONG mode) {
  VFormObject_Control::Loaded(mode);
  nexa::VJSONValue stored;
  GetJSONValue(stored);
  if (stored.IsNumber() && stored.GetNumber() > 0) {
    SetCurrentTab(stored.GetLongInRange());
  } else if (IsArrayControlType(this)) {
    // Without a stored tab the array's selection says which one is current: a selection of 0
    // or past the last element makes the first or the last tab current.
    const VI_TabInfoBlock tabs(*this, true, 1);
    if (tabs.tabCount > 0) fCurrentTab = tabs.currentTab + 1;
  }
}

void VFormObject_TabControl::Attach(sLONG mode) {
  VFormObject_Control::Attach(mode);
  LinkToVariableList();
  SyncWithPage();
}

bool VFormObject_TabControl::Update(bool force) {
  const bool updated = VFormObject_Control::Update(force);
  LinkToVariableList();
  if (!updated) return false;
  VActiveObjectRecord* r = GetActiveRecord();
  if (r && r->actionCode == kButtonStylePageSelection) {
    SyncWithPage();
  } else if (IsArrayControlType(this)) {
    VDataSource_array_ptr array(this);
    if (array.Get() && array->GetSelectedElement() > 0) fCurrentTab = array->GetSelectedElement();
  }
  Invalidate(false, false);
  return true;
}

void VFormObject_TabControl::ExportValue(nexa::VJSONObject* object) {
  object->SetProperty(VString("value"), nexa::VJSONValue(fCurrentTab));
}

void VFormObject_TabControl::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  LinkToVariableList();
  VIObj obj;
  VI_TabInfoBlock tabs;
  LayoutByPainter(nullptr, obj, tabs);
  obj.Draw(context);
  // The flat look's row of tabs shows no focus ring.
  if (obj.GetPainter()->DrawsKind(kDrawTabControl)) DrawFocus(context);
}

void VFormObject_TabControl::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (IsReadOnly()) return;
  {
    // A press on a scroll arrow moves the strip by a tab at once; on the one tab shown with its
    // menu it opens the menu.
    VIObj obj;
    VI_TabInfoBlock tabs;
    LayoutByPainter(nullptr, obj, tabs);
    const nexa::VPoint point(event.where.h, event.where.v);
    if (tabs.tabMenu) {
      const VI_TabItemBLock* shown = tabs.GetTab(tabs.firstVisibleTab);
      if (!shown || !shown->rect.HitTest(point)) return;
      TrackByPainter(obj, point);
      if (obj.hitFlag >= 0) ChooseTab(obj.hitFlag + 1, event.clickCount);
      return;
    }
    if (tabs.scrollArrows && (tabs.firstArrowRect.HitTest(point) || tabs.secondArrowRect.HitTest(point))) {
      TrackByPainter(obj, point);
      fFirstVisibleTab = tabs.firstVisibleTab;
      Invalidate(false, false);
      return;
    }
  }
  fPressedTab = FindTabAt(event.where);
  if (fPressedTab < 0) return;
  Invalidate(false, false);
  if (saisierec* controller = GetInputController()) {
    controller->lastClickDouble = event.clickCount == 2;
    controller->SetTrackingObject(this);
  }
}

void VFormObject_TabControl::MouseUp(const VFormMouseEvent& event) {
  const sLONG pressed = fPressedTab;
  fPressedTab = -1;
  StopTracking();
  Invalidate(false, false);
  // A tab takes the click only when it is released where it was pressed.
  if (pressed < 0 || FindTabAt(event.where) != pressed) return;
  ChooseTab(pressed + 1, event.clickCount);
}

void VFormObject_TabControl::ChooseTab(sLONG tab, sLONG clickCount) {
  if (IsArrayControlType(this)) {
    VDataSource_array_ptr array(this);
    if (array.Get()) array->SetSelectedElement(nexa::sWORD(tab));
  }
  SetCurrentTab(tab);
  VActiveObjectRecord* r = GetActiveRecord();
  saisierec* controller = GetInputController();
  if (r && controller && r->actionCode == kButtonStylePageSelection) controller->RequestPage(tab);
  RaiseClick(clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

void VFormObject_TabControl::TrackByPainter(VIObj& obj, const nexa::VPoint& point) {
  nexa::VRefPtr<nexa::VGraphicContext> scratch =
      nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(1, 1));
  scratch->BeginUsingContext();
  obj.GetPainter()->ApplyFont(scratch.Get(), obj);
  obj.GetPainter()->TrackTabClick(scratch.Get(), obj, point.GetX(), point.GetY());
  scratch->EndUsingContext();
}

sLONG VFormObject_TabControl::ChooseFromTabMenu(sLONG checked, const VRect& tabRect) {
  saisierec* controller = GetInputController();
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
  if (window.IsNull()) return 0;
  // The tabs' own texts, whether they come from the array or the list's top-level items.
  auto menu = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("_tabControlMenu")));
  for (sLONG i = 1, count = CountTabs(); i <= count; ++i) {
    const VString text = GetArrayElementText(i);
    if (text.EqualToStringRaw(VString("-"))) {
      menu->AppendSeparator();
      continue;
    }
    VString id;
    id.FromLong(i);
    menu->AppendItem(text, id)->SetChecked(i == checked);
  }
  // Under the tab, as other pop-ups open: over it, the release of the press that opened it
  // would choose the item it falls on.
  nexa::VPoint where(tabRect.GetX(), tabRect.GetBottom());
  window.LocalToGlobal(where);
  nexa::VRefPtr<nexa::VMenuItem> chosen = menu->TrackPopup(where, window.GetNativeWindow(), false);
  Invalidate(false, false);
  return chosen ? chosen->GetCommandID().GetLong() : 0;
}
