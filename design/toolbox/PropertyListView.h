#pragma once
// The property list as the form editor's pane hosts it, and the theme sets the pane offers: all
// themes, definition, action, geometry, value, look and specific.
#include <vector>

#include "design/formeditor/PropsPlugIn.h"
#include "design/toolbox/PropertyList.h"

// Theme set n (1 to 7); an empty set for any other number.
VPropertyThemeSet GetPropertyThemeSet(nexa::sLONG number);

class PropertyListView : public IPropertyListView {
 public:
  // Loads the property commands into the manager, then makes the list on the pane.
  PropertyListView(oldbox::VView* pane, oldbox::VCommandMgr& commands);
  ~PropertyListView() override;
  PropertyListView(const PropertyListView&) = delete;
  PropertyListView& operator=(const PropertyListView&) = delete;

  oldbox::VView* GetView() override { return fList; }
  void RefreshRows(VLayoutDocument* document, bool rebuild, bool defer) override;
  std::vector<oldbox::sLONG> GetShownPropertyIds() const override;
  void ShowThemeSet(oldbox::sLONG number) override;
  bool LocateRow(oldbox::sLONG propertyId, oldbox::sLONG& x, oldbox::sLONG& y) override;
  bool IsEntryCell(oldbox::sLONG propertyId) const override;
  bool IsActionCell(oldbox::sLONG propertyId) const override;
  bool EndCellEditing(bool revertTyping) override { return fList->EndCellEditing(revertTyping); }
  bool CancelCellEditing() override { return fList->CancelCellEditing(); }
  nexa::VString GetObjectTypeName(oldbox::sLONG type) const override;
  PropertyList* GetList() const { return fList; }

 private:
  PropertyList* fList;
};

// Makes the form editor's panes host this list (the catalogue read when the first is made, and
// given back with the list's tables when the program ends); called once at start-up.
void InstallPropertyList();
