#pragma once
// The tab control: a row of tabs along the top of the object, one of them current. The labels
// are the elements of the array it shows; a click on a tab makes it current, selects that
// element and raises the click. With the page-selection action the tabs go with the form's pages.
// Bound to the number of a hierarchical list instead, the tabs are the list's top-level items.
#include "forms/objects/controls/VControlListLink.h"
#include "forms/objects/controls/VFormObject_Control.h"

// The button style that ties a control to the form's pages.
constexpr nexa::sLONG kButtonStylePageSelection = 15;

class VIObj;
class VI_TabInfoBlock;
namespace nexa {
class VGraphicContext;
}

class VFormObject_TabControl : public VFormObject_Control, public VControlListLink {
 public:
  VFormObject_TabControl(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_TabControl() override;

  nexa::sLONG GetCurrentTab() const override { return fCurrentTab; }
  void SetCurrentTab(nexa::sLONG tab) override;
  ETreeDisplayKind GetDisplayKind() const override { return ETreeDisplayKind::kTabControl; }
  // The tabs' texts: the array's elements, or the list's top-level items.
  nexa::sLONG GetArraySize() const override;
  nexa::VString GetArrayElementText(nexa::sLONG element) const override;
  nexa::sLONG GetArraySelection() const override;
  // Shown as one tab: the menu of every tab, opened under the tab.
  nexa::sLONG ChooseFromTabMenu(nexa::sLONG checked, const nexa::VRect& tabRect) override;
  nexa::sLONG CountTabs() const;
  // The tab (from 0) under a point, -1 when none.
  nexa::sLONG FindTabAt(const VFormPoint& where) const;
  // Where tab index (from 0) lies in the window.
  nexa::VRect GetTabRect(nexa::sLONG index) const;
  // With the page-selection action, the current tab and the selected element follow the page.
  void SyncWithPage();

  nexa::sLONG GetObjectType() const override { return 37; }
  void SetButtonStyle(nexa::sLONG style) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  bool Update(bool force) override;
  void ExportValue(nexa::VJSONObject* object) override;

 protected:
  void ApplyPendingSelection(VTree* list) override;
  void ForgetRemovedItems(VTree* list) override;

 private:
  // The tabs of the array laid out by the painter of the object (the flat look shares the row
  // evenly; the Windows looks measure the titles and scroll the tabs that do not fit).
  void LayoutByPainter(nexa::VGraphicContext* context, VIObj& obj, VI_TabInfoBlock& tabs) const;
  // The painter resolves a press on its scroll arrows or on the one tab shown with its menu.
  void TrackByPainter(VIObj& obj, const nexa::VPoint& point);
  // Tab (from 1) becomes current: the array's selection, the page with the page-selection
  // action, and the click raised.
  void ChooseTab(nexa::sLONG tab, nexa::sLONG clickCount);

  nexa::sLONG fCurrentTab = 1;
  nexa::sLONG fPressedTab = -1;
  nexa::sLONG fFirstVisibleTab = 0;  // from 0: the tabs scrolled off the strip's start
};
