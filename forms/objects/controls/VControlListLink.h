#pragma once
// Pop-up menus, drop-down lists and tab controls whose variable holds the number of a
// hierarchical list instead of an array: the control is then a view of that list (its items are
// the choices or the tabs), hears of every change of it and keeps the item chosen, which the
// list commands read and set through the link.
#include "lists/VTreeDisplayLink.h"

class VFormObject_Control;

class VControlListLink : public IDisplayLink {
 public:
  explicit VControlListLink(VFormObject_Control* control) : fControl(control) {}

  // Links to the list whose number the variable holds; none for an array, a text, or a number
  // that names no list. Answers whether a list is shown.
  bool LinkToVariableList();
  bool ShowsList() const { return GetList() != nullptr; }

  // --- IDisplayLink ---
  void ListChanged(VTree* list, VTreeItem* item, nexa::sLONG code, nexa::sLONG extra) override;
  nexa::VString GetObjectName() const override;
  VFormContext* GetDisplayFormContext() const override;
  bool IsDisplayLoaded() const override;
  bool IsDisplayHidden() const override;
  bool IsDisplayCurrentObject() const override;

 protected:
  // Takes the selection the list recorded while no view showed it, then forgets it.
  virtual void ApplyPendingSelection(VTree* list) = 0;
  // Items left the list: the control drops what it held of them.
  virtual void ForgetRemovedItems(VTree* list) = 0;

  VFormObject_Control* fControl;  // the object this link is a base of

 private:
  nexa::sLONG fLinkedNumber = 0;
};
