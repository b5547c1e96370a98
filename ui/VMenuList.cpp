#include "ui/VMenuList.h"

#include <algorithm>
#include <unordered_set>

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "ui/FormMenuBars.h"
#include "ui/VIdMenuManger.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

namespace {

// The bar list is the first "LIBA" resource of the container.
bool ReadBarList(const CPseudoResContainer& container, std::vector<uint8_t>& bytes, sLONG* outId = nullptr) {
  const std::vector<sLONG> ids = container.GetResourceIDs(kResType_Libraries);
  if (ids.empty()) return false;
  if (outId) *outId = ids.front();
  return container.GetResource(kResType_Libraries, ids.front(), bytes) == 0;
}

VTreeMenu* ReadMenu(const CPseudoResContainer& container, nexa::OsType type, sLONG id, VQzDatabase* database,
                    VString* outName) {
  std::vector<uint8_t> bytes;
  if (container.GetResource(type, id, bytes, outName) != 0 || bytes.empty()) return nullptr;
  VValueBag bag;
  if (!MenuBagFromBytes(bytes, bag)) return nullptr;
  auto* menu = new VTreeMenu(database);
  menu->LoadFromBag(bag, true);
  return menu;
}

std::vector<uint8_t> MenuBytes(const VTreeMenu& menu) {
  VValueBag bag;
  menu.SaveToBag(bag);
  return MenuBagToBytes(bag);
}

// Items linked to a shared menu get a copy of it; a menu already open above is not opened again.
void LinkSharedMenus(VTreeMenu& menu, std::unordered_set<sLONG>& open) {
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    if (VTreeMenu* own = item->GetSubMenu()) {
      LinkSharedMenus(*own, open);
      continue;
    }
    const sLONG linked = item->GetDistantChildrenId();
    if (linked == 0 || open.count(linked)) continue;
    VTreeMenu* shared = GetTreeMenuManager()->FindMenuByDistantId(linked);
    if (!shared) continue;
    VTreeMenu* copy = VTreeMenu::NewCopy(*shared, false, false);
    shared->Release();
    open.insert(linked);
    LinkSharedMenus(*copy, open);
    open.erase(linked);
    item->SetSubMenu(copy);
    copy->Release();
  }
}

}  // namespace

std::vector<uint8_t> MenuBagToBytes(const VValueBag& bag) {
  nexa::VPtrStream stream;
  stream.OpenWriting();
  const nexa::VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != nexa::VE_OK) return {};
  const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
  return std::vector<uint8_t>(data, data + stream.GetDataSize());
}

bool MenuBagFromBytes(const std::vector<uint8_t>& bytes, VValueBag& bag) {
  if (bytes.empty()) return false;
  nexa::VConstPtrStream stream(bytes.data(), bytes.size());
  stream.OpenReading();
  const nexa::VError err = bag.ReadFromStream(&stream);
  stream.CloseReading();
  return err == nexa::VE_OK;
}

VMenuList::VMenuList(VQzDatabase& database) : fDatabase(&database) {
  // An instance list shares the numbers of the design list.
  VMenuList* design = database.GetMenuList();
  if (design && design != this) {
    fIds = design->fIds;
    fIds->Retain();
  } else {
    fIds = new VIdMenuManger(&database);
  }
}

VMenuList::~VMenuList() {
  Clear();
  fIds->Release();
  for (VTreeMenu* menu : fKept) menu->Release();
}

CPseudoResContainer* VMenuList::Container() const {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  return resources ? resources->GetMainContainer() : nullptr;
}

void VMenuList::Clear() {
  fBarRefsById.clear();
  fBarIdsByRef.clear();
  fSharedRefsById.clear();
  fSharedIdsByRef.clear();
}

bool VMenuList::LoadMenuBars(bool noLock) {
  CPseudoResContainer* container = Container();
  if (!container) return true;
  // Only a writer may reset what it cannot read; a read-only load reads what it can.
  if (!noLock && !container->IsReadOnly() && IsMenuBarListDamaged(*container)) ResetMenuResources(*container);
  LoadFrom(*container);
  fReadOnly = noLock;
  return true;
}

void VMenuList::LoadFrom(const CPseudoResContainer& container) {
  std::vector<uint8_t> list;
  std::vector<sLONG> barNumbers, sharedIds;
  if (ReadBarList(container, list)) {
    for (sLONG id : MenuBarListData::Read(list)) {
      VString name;
      VTreeMenu* bar = ReadMenu(container, kResType_MenuBar, id, fDatabase, &name);
      if (!bar) continue;
      bar->SetDistantName(name);
      barNumbers.push_back(bar->GetIdProperty());
      AddMenuBarEntry(bar, id);
      bar->Release();
    }
    for (sLONG id : container.GetResourceIDs(kResType_SharedMenu)) {
      VTreeMenu* shared = ReadMenu(container, kResType_SharedMenu, id, fDatabase, nullptr);
      if (!shared) continue;
      sharedIds.push_back(shared->GetDistantId());
      AddSharedMenuEntry(shared);
      shared->Release();
    }
  }
  fIds->Load(false, barNumbers, sharedIds);
}

bool VMenuList::AddMenuBarEntry(VTreeMenu* menu, sLONG id) {
  if (!menu) return false;
  const std::string ref = menu->GetReference().ToUTF8();
  if (fBarRefsById.count(id) || fBarIdsByRef.count(ref)) return false;
  fBarRefsById[id] = ref;
  fBarIdsByRef[ref] = id;
  if (fKept.insert(menu).second) menu->Retain();
  return true;
}

bool VMenuList::AddSharedMenuEntry(VTreeMenu* menu) {
  if (!menu) return false;
  const sLONG id = menu->GetDistantId();
  const std::string ref = menu->GetReference().ToUTF8();
  if (id == 0 || fSharedRefsById.count(id) || fSharedIdsByRef.count(ref)) return false;
  fSharedRefsById[id] = ref;
  fSharedIdsByRef[ref] = id;
  if (fKept.insert(menu).second) menu->Retain();
  return true;
}

void VMenuList::RemoveMenuBarEntry(VTreeMenu* menu) {
  if (!menu) return;
  auto it = fBarIdsByRef.find(menu->GetReference().ToUTF8());
  if (it == fBarIdsByRef.end()) return;
  fBarRefsById.erase(it->second);
  fBarIdsByRef.erase(it);
  if (fKept.erase(menu)) menu->Release();
}

void VMenuList::RemoveSharedMenuEntry(VTreeMenu* menu) {
  if (!menu) return;
  auto it = fSharedIdsByRef.find(menu->GetReference().ToUTF8());
  if (it == fSharedIdsByRef.end()) return;
  fSharedRefsById.erase(it->second);
  fSharedIdsByRef.erase(it);
  if (fKept.erase(menu)) menu->Release();
}

sLONG VMenuList::FindEntry(const VString& reference) const {
  auto it = fBarIdsByRef.find(reference.ToUTF8());
  return it == fBarIdsByRef.end() ? 0 : it->second;
}

VString VMenuList::GetRefOfNumber(sLONG id) const {
  auto it = fBarRefsById.find(id);
  return it == fBarRefsById.end() ? VString() : VString(it->second.c_str());
}

VString VMenuList::GetRefOfSharedId(sLONG id) const {
  auto it = fSharedRefsById.find(id);
  return it == fSharedRefsById.end() ? VString() : VString(it->second.c_str());
}

VString VMenuList::RefAt(const std::map<std::string, sLONG>& byRef, sLONG index) const {
  // References grow in creation order, so the map's order is the order the menus were made.
  sLONG n = 0;
  for (const auto& [ref, id] : byRef) {
    if (!GetTreeMenuManager()->HasMenu(VString(ref.c_str()))) continue;
    if (++n == index) return VString(ref.c_str());
  }
  return VString();
}

sLONG VMenuList::CountMenus() const {
  sLONG n = 0;
  for (const auto& entry : fBarIdsByRef)
    if (GetTreeMenuManager()->HasMenu(VString(entry.first.c_str()))) ++n;
  return n;
}

VString VMenuList::GetMenuRefAt(sLONG index) const { return RefAt(fBarIdsByRef, index); }

sLONG VMenuList::CountSharedMenus() const {
  sLONG n = 0;
  for (const auto& entry : fSharedIdsByRef)
    if (GetTreeMenuManager()->HasMenu(VString(entry.first.c_str()))) ++n;
  return n;
}

VString VMenuList::GetSharedMenuRefAt(sLONG index) const { return RefAt(fSharedIdsByRef, index); }

VString VMenuList::FindMenuRefById(sLONG barNumber) const {
  for (const auto& entry : fBarIdsByRef) {
    const VString ref(entry.first.c_str());
    VTreeMenu* menu = GetTreeMenuManager()->FindMenu(ref);
    if (menu && menu->GetIdProperty() == barNumber) return ref;
  }
  return VString();
}

VString VMenuList::FindMenuRefByName(const VString& name) const {
  for (const auto& entry : fBarIdsByRef) {
    const VString ref(entry.first.c_str());
    VTreeMenu* menu = GetTreeMenuManager()->FindMenu(ref);
    if (menu && menu->GetDistantName() == name) return ref;
  }
  return VString();
}

void VMenuList::ListMenuBars(std::vector<VTreeMenu*>& out) const {
  out.clear();
  for (const auto& entry : fBarIdsByRef)
    if (VTreeMenu* menu = GetTreeMenuManager()->FindMenu(VString(entry.first.c_str()))) {
      menu->Retain();
      out.push_back(menu);
    }
}

void VMenuList::ListSharedMenus(std::vector<VTreeMenu*>& out) const {
  out.clear();
  for (const auto& entry : fSharedIdsByRef)
    if (VTreeMenu* menu = GetTreeMenuManager()->FindMenu(VString(entry.first.c_str()))) {
      menu->Retain();
      out.push_back(menu);
    }
}

sLONG VMenuList::NextMenuBarNumber() { return fIds->NextMenuBarNumber(); }
sLONG VMenuList::NextSharedMenuId() { return fIds->NextSharedMenuId(); }

VTreeMenu* VMenuList::NewInstanceOfBar(const VString& reference) const {
  VTreeMenu* bar = GetTreeMenuManager()->FindMenu(reference);
  if (!bar) return nullptr;
  VTreeMenu* copy = VTreeMenu::NewCopy(*bar, false, true);
  std::unordered_set<sLONG> open;
  LinkSharedMenus(*copy, open);
  return copy;
}

sLONG VMenuList::WriteMenuBar(CPseudoResContainer& container, const VTreeMenu* menu, sLONG id) {
  if (!menu) return 0;
  if (id == 0) id = menu->GetResourceId();
  const std::vector<uint8_t> bytes = MenuBytes(*menu);
  if (bytes.empty()) return 0;
  const VString name = menu->GetDistantName();
  if (container.WriteResource(kResType_MenuBar, id, bytes.data(), bytes.size(), name.IsEmpty() ? nullptr : &name) != 0)
    return 0;
  std::vector<uint8_t> list;
  sLONG listId = 0;
  std::vector<sLONG> ids;
  if (ReadBarList(container, list, &listId)) ids = MenuBarListData::Read(list);
  ids.push_back(id);
  list = MenuBarListData::Write(ids);
  if (container.WriteResource(kResType_Libraries, listId, list.data(), list.size()) != 0) return 0;
  return id;
}

bool VMenuList::WriteSharedMenu(CPseudoResContainer& container, const VTreeMenu* menu) {
  if (!menu) return false;
  const std::vector<uint8_t> bytes = MenuBytes(*menu);
  return !bytes.empty() && container.WriteResource(kResType_SharedMenu, menu->GetDistantId(), bytes.data(), bytes.size()) == 0;
}

bool VMenuList::SaveMenuBar(VTreeMenu* menu) {
  CPseudoResContainer* container = Container();
  if (!menu || fReadOnly || !container || container->IsReadOnly()) return false;
  const sLONG listed = FindEntry(menu->GetReference());
  if (listed != 0) {
    const std::vector<uint8_t> bytes = MenuBytes(*menu);
    const VString name = menu->GetDistantName();
    return !bytes.empty() &&
           container->WriteResource(kResType_MenuBar, listed, bytes.data(), bytes.size(), &name) == 0;
  }
  sLONG id = menu->GetResourceId();
  if (id == 0 || fBarRefsById.count(id)) {
    id = container->UniqueID(kResType_MenuBar);
    // A store without its own numbering: one past the highest bar resource.
    if (id == 0 || fBarRefsById.count(id)) {
      const std::vector<sLONG> ids = container->GetResourceIDs(kResType_MenuBar);
      id = 1;
      for (sLONG used : ids) id = std::max(id, used + 1);
      if (!fBarRefsById.empty()) id = std::max(id, fBarRefsById.rbegin()->first + 1);
    }
  }
  menu->SetResourceId(id);
  if (WriteMenuBar(*container, menu, id) == 0) return false;
  fDefaultBar = false;
  return AddMenuBarEntry(menu, id);
}

bool VMenuList::DeleteMenuBar(const VString& reference) {
  CPseudoResContainer* container = Container();
  const sLONG id = FindEntry(reference);
  if (fReadOnly || !container || container->IsReadOnly() || id == 0) return false;
  std::vector<uint8_t> list;
  sLONG listId = 0;
  if (ReadBarList(*container, list, &listId)) {
    std::vector<sLONG> ids = MenuBarListData::Read(list);
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    list = MenuBarListData::Write(ids);
    if (container->WriteResource(kResType_Libraries, listId, list.data(), list.size()) != 0) return false;
  }
  // Unlisted now: a bar resource left behind by a crash here is never read.
  container->RemoveResource(kResType_MenuBar, id);
  if (VTreeMenu* menu = GetTreeMenuManager()->FindMenu(reference)) {
    RemoveMenuBarEntry(menu);
  } else {
    fBarIdsByRef.erase(reference.ToUTF8());
    fBarRefsById.erase(id);
  }
  return true;
}

bool VMenuList::SaveSharedMenu(VTreeMenu* menu) {
  CPseudoResContainer* container = Container();
  if (!menu || fReadOnly || !container || container->IsReadOnly() || menu->GetDistantId() == 0) return false;
  const auto known = fSharedIdsByRef.find(menu->GetReference().ToUTF8());
  // Another menu already stored under that id is not overwritten.
  if (known == fSharedIdsByRef.end() && fSharedRefsById.count(menu->GetDistantId())) return false;
  if (known != fSharedIdsByRef.end() && known->second != menu->GetDistantId()) return false;
  if (!WriteSharedMenu(*container, menu)) return false;
  return known != fSharedIdsByRef.end() || AddSharedMenuEntry(menu);
}

bool VMenuList::DeleteSharedMenu(const VString& reference) {
  CPseudoResContainer* container = Container();
  const auto known = fSharedIdsByRef.find(reference.ToUTF8());
  if (fReadOnly || !container || container->IsReadOnly() || known == fSharedIdsByRef.end()) return false;
  const sLONG id = known->second;
  if (container->RemoveResource(kResType_SharedMenu, id) != 0) return false;
  if (VTreeMenu* menu = GetTreeMenuManager()->FindMenu(reference)) {
    RemoveSharedMenuEntry(menu);
  } else {
    fSharedIdsByRef.erase(known);
    fSharedRefsById.erase(id);
  }
  return true;
}

bool VMenuList::IsMenuBarListDamaged(const CPseudoResContainer& container) {
  std::vector<uint8_t> list;
  return ReadBarList(container, list) && MenuBarListData::IsDamaged(list);
}

void VMenuList::ResetMenuResources(CPseudoResContainer& container) {
  sLONG listId = 0;
  std::vector<uint8_t> list;
  ReadBarList(container, list, &listId);
  list = MenuBarListData::Write({});
  container.WriteResource(kResType_Libraries, listId, list.data(), list.size());
  for (nexa::OsType type : {kResType_MenuBar, kResType_SharedMenu})
    for (sLONG id : container.GetResourceIDs(type)) container.RemoveResource(type, id);
}

bool VMenuList::AddDefaultMenuBar() {
  if (CountMenus() != 0) return false;
  struct Item {
    const char* text;
    sLONG action;
    const char* key;
  };
  struct Menu {
    sLONG id;
    const char* title;
    std::vector<Item> items;
  };
  // A separator has no action.
  const Menu menus[] = {
      {32001, "File", {{"Quit", 27, "Q"}}},
      {32002,
       "Edit",
       {{"Undo", 17, "Z"},
        {"(-", 0, ""},
        {"Cut", 18, "X"},
        {"Copy", 19, "C"},
        {"Paste", 20, "V"},
        {"Clear", 21, ""},
        {"Select All", 22, "A"},
        {"(-", 0, ""},
        {"Show Clipboard", 23, ""}}},
      {32003, "Mode", {{"Design", 35, ""}}},
  };
  nexa::VRefPtr<VTreeMenu> bar;
  NewTreeMenu(bar, fDatabase);
  bar->SetIdProperty(1);
  bar->SetResourceId(1);
  bar->SetDistantName(VString("Menu Bar #1"));
  std::vector<nexa::VRefPtr<VTreeMenu>> shared;
  for (const Menu& m : menus) {
    auto title = nexa::VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemAt(0));
    title->SetDistantChildrenId(m.id);
    nexa::VRefPtr<VTreeMenu> menu;
    NewTreeMenu(menu, fDatabase);
    menu->SetDistantId(m.id);
    menu->SetDistantName(VString(m.title));
    for (const Item& i : m.items) {
      const bool separator = i.action == 0;
      auto item = nexa::VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString(i.text), 0, false));
      item->SetSeparator(separator);
      if (separator) continue;
      item->SetCheckable(true);
      item->SetChecked(0);
      item->SetEnabled(true);
      item->SetStandardAction(i.action);
      if (*i.key) item->SetKeyString(VString(i.key));
      // Show Clipboard keeps the item's own style.
      if (i.action != 23) item->SetStyle(0);
    }
    shared.push_back(menu);
  }
  if (!AddMenuBarEntry(bar.Get(), 1)) return false;
  for (const auto& menu : shared) AddSharedMenuEntry(menu.Get());
  fDefaultBar = true;
  return true;
}

void InstallMenuServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newMenuList = [](VQzDatabase& database) {
    auto* list = new VMenuList(database);
    list->LoadMenuBars();
    list->AddDefaultMenuBar();
    return list;
  };
  s.deleteMenuList = [](VMenuList* list) { delete list; };
  InstallFormMenus();
}
