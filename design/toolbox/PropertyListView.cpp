#include "design/toolbox/PropertyListView.h"

#include "design/formeditor/LayoutEditor.h"
#include "design/toolbox/PropertyCatalogue.h"
#include "design/toolbox/PropertyDisplayers.h"
#include "legacy/toolbox/commands/VCommand.h"

VPropertyThemeSet GetPropertyThemeSet(nexa::sLONG number) {
  struct Row {
    nexa::sWORD mode;
    std::vector<nexa::sLONG> themes;
  };
  static const Row kRows[] = {
      {0, {2000, 2001, 2031, 2002, 2015, 2028, 2016, 2021, 2003, 2034, 2035, 2009, 2017, 2033, 2022, 2019, 2024, 2023,
           2004, 2010, 2014, 2020, 2005, 2007, 2011, 2008, 2018, 2025, 2026, 2030, 2013, 2012, 2006, 2032, 2036}},
      {0, {2000, 2002, 2015, 2023, 2030}},
      {2, {2012, 2006}},
      {2, {2001, 2031, 2004, 2010}},
      {2, {2015, 2014, 2020, 2005}},
      {2, {2007, 2011, 2008}},
      {1,
       {2028, 2016, 2021, 2003, 2034, 2035, 2009, 2017, 2033, 2022, 2019, 2024, 2023, 2018, 2025, 2026, 2013, 2032,
        2036}},
  };
  VPropertyThemeSet set;
  if (number < 1 || number > 7) return set;
  set.mode = kRows[number - 1].mode;
  set.themeIds = kRows[number - 1].themes;
  return set;
}

PropertyListView::PropertyListView(oldbox::VView* pane, oldbox::VCommandMgr& commands) {
  LoadPropertyCommands(commands);
  fList = new PropertyList(pane);
  fList->SetPosition(0, 0, 0);
  if (pane) fList->SetSize(pane->GetWidth(), pane->GetHeight(), 0);
}

PropertyListView::~PropertyListView() { delete fList; }

void PropertyListView::RefreshRows(VLayoutDocument* document, bool rebuild, bool defer) {
  fList->UpdateRows(document, rebuild, defer);
}

std::vector<oldbox::sLONG> PropertyListView::GetShownPropertyIds() const {
  std::vector<oldbox::sLONG> ids;
  // Every row of a shown theme: a row that comes to apply must hold its value already.
  for (ThemePropertyDisplayer* theme : fList->GetShownThemes())
    for (TruePropertyDisplayer* row : theme->GetRows())
      if (row->GetPropertyId() != 0) ids.push_back(row->GetPropertyId());
  return ids;
}

bool PropertyListView::LocateRow(oldbox::sLONG id, oldbox::sLONG& x, oldbox::sLONG& y) {
  PropertyDisplayer* row = fList->FindRowByProperty(id);
  // A theme header by its catalogue number: the point is on its fold arrow.
  ThemePropertyDisplayer* header = nullptr;
  if (!row)
    for (ThemePropertyDisplayer* theme : fList->GetShownThemes())
      if (theme->GetThemeId() == id) row = header = theme;
  if (!row || row->GetRow() == 0) return false;
  oldbox::VCellScrolledView* area = fList->GetEditorArea();
  const oldbox::sLONG top = fList->GetRowTop(row->GetRow(), true), height = fList->GetRowHeight(row->GetRow(), true);
  oldbox::sLONG wx = 0, wy = 0, ox = 0, oy = 0;
  area->GetScrollPosition(ox, oy);
  // A row out of sight is scrolled to, as a person would before clicking it.
  if (top < oy || top + height > oy + area->GetHeight()) {
    area->ScrollToY(top, true, 0);
    area->GetScrollPosition(ox, oy);
  }
  area->GetWindowPosition(wx, wy);
  // Near the value cell's left edge, where a check box row has its box.
  x = wx + (header ? 10 : fList->GetNameColumnWidth() + 8) - ox;
  y = wy + top + height / 2 - oy;
  return true;
}

bool PropertyListView::IsEntryCell(oldbox::sLONG id) const {
  return dynamic_cast<EditPropertyDisplayer*>(fList->FindRowByProperty(id)) != nullptr;
}

bool PropertyListView::IsActionCell(oldbox::sLONG id) const {
  return dynamic_cast<ButtonPropertyDisplayer*>(fList->FindRowByProperty(id)) != nullptr;
}

nexa::VString PropertyListView::GetObjectTypeName(oldbox::sLONG type) const { return GetKindName(type); }

void PropertyListView::ShowThemeSet(oldbox::sLONG number) {
  const VPropertyThemeSet set = GetPropertyThemeSet(number);
  if (!set.themeIds.empty()) fList->SetThemeSet(set);
}

namespace {

IPropertyListView* MakePropertyListView(oldbox::VView* pane, oldbox::VCommandMgr& commands) {
  if (!IsObjectKindCatalogueLoaded()) LoadObjectKindCatalogue();
  return new PropertyListView(pane, commands);
}

void ReleasePropertyList() {
  ReleaseObjectKindCatalogue();
  PropertyList::ReleasePropertyTables();
}

}  // namespace

void InstallPropertyList() {
  SetPropertyListMaker(MakePropertyListView);
  SetPropertyListRelease(ReleasePropertyList);
  // The form's rows are those the catalogue gives the form (kind 0).
  SetFormPropertyListing([](oldbox::sLONG id) { return KindHasProperty(0, id); });
}
