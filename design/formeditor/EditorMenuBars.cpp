#include "design/formeditor/EditorMenuBars.h"

#include "database/VQzDatabase.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzStringLists.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

namespace {

// The bars of the database, each retained, in the list's order.
std::vector<VTreeMenu*> LoadBars(VMenuList& list) {
  list.LoadMenuBars(true);
  std::vector<VTreeMenu*> bars;
  list.ListMenuBars(bars);
  return bars;
}

}  // namespace

void BuildMenuBarPopup(VQzDatabase& database, std::vector<VString>& names, std::vector<sLONG>& ids) {
  VMenuList list(database);
  std::vector<VTreeMenu*> bars = LoadBars(list);
  names.clear();
  ids.clear();
  VString none;
  if (!LookupIndexedString(none, 679, 3)) none = VString("None");
  names.push_back(none);
  ids.push_back(0);
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  sLONG index = 0;
  for (VTreeMenu* bar : bars) {
    ++index;
    const sLONG number = list.FindEntry(bar->GetReference());
    VString name;
    if (resources) resources->GetResourceName(kResType_MenuBar, number, name);
    if (name.IsEmpty()) {
      GetLocalizedStringOrDefault(name, VString("menuBarTitle"), "Menu bar ");
      name.AppendLong(index);
    }
    names.push_back(name);
    ids.push_back(bar->GetIdProperty());
    bar->Release();
  }
}

sLONG ListMenuBars(VQzDatabase& database, std::vector<VString>& names, std::vector<sLONG>& positions,
                   sLONG currentPosition, sLONG& current) {
  VMenuList list(database);
  std::vector<VTreeMenu*> bars = LoadBars(list);
  positions.clear();
  current = -1;
  sLONG position = 0;
  for (VTreeMenu* bar : bars) {
    ++position;
    names.push_back(bar->GetDistantName());
    positions.push_back(position);
    if (position == currentPosition) current = sLONG(names.size()) - 1;
    bar->Release();
  }
  return bars.empty() ? 0 : 1;
}
