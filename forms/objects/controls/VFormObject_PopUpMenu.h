#pragma once
// The hierarchical pop-up menu (kind 24): the box of a hierarchical list's current item. A click
// shows the list as a menu with its sub-lists as sub-menus when any of its first-level items has
// one, else as a flat list under the box, which takes the keys while it is open and goes at the
// next idle pass after a choice or a dismissal. It is the drop-down of a list with its own
// answers: its object type, no button style of its own, nothing drawn under the display format
// "!", keys that only reach the open list, and a choice that raises the click, then the edit's
// end (45), then the data change when the current item moved.
#include <memory>

#include "forms/objects/controls/VFormObject_DropDown.h"
#include "platform/fenestra/VDropDown.h"

class VFormObject_PopUpMenu : public VFormObject_DropDown, public nexa::IDropDownListener {
 public:
  using VFormObject_DropDown::VFormObject_DropDown;
  ~VFormObject_PopUpMenu() override;

  nexa::sLONG GetObjectType() const override { return 13; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void SetButtonStyle(nexa::sLONG style) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  void RaiseChoiceEvents(nexa::sLONG code, bool changed) override;
  void MouseDown(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  bool MouseWheel(const VFormWheelEvent&) override { return false; }
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override;
  void Idle() override;
  // Shown, it starts on the list's first item when it has no current one; so does a list its
  // variable names only later (a method filling it after the form loaded).
  void Attach(nexa::sLONG mode) override;
  bool Update(bool force) override;

  // Pushed in from the click until its menu or flat list goes.
  bool IsShownPressed() const override { return fShownPressed; }
  // The flat list while it is open (null otherwise).
  nexa::VDropDown* GetFlatList() const { return fFlatList.get(); }

  // --- the flat list's listener ---
  void DropDownClosed() override { fCloseRequested = true; }
  void DropDownItemSelected(nexa::sLONG index) override;
  void GetDropDownWindow(nexa::VWindow& outWindow) override { outWindow = GetFormWindow(); }

 protected:
  bool OpenListOfTree(nexa::sLONG code) override;

 private:
  bool OpenFlatList(nexa::sLONG code);
  void ReleaseFlatList();
  void StartOnFirstItem(bool redraw);

  std::unique_ptr<nexa::VDropDown> fFlatList;
  bool fCloseRequested = false;
  bool fShownPressed = false;
  nexa::sLONG fPendingClick = 0;
  const VTree* fStartedList = nullptr;  // the list the first-item step last ran for; never read through
};
