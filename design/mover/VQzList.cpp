#include "design/mover/VQzList.h"

#include <algorithm>
#include <map>

#include "database/VQzDatabase.h"
#include "lists/VEnumManager.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzPict.h"
#include "lists/VTree.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxListName = 32000;

sLONG FindList(VQzDatabase* database, const VString& name) {
  VEnumManager_resource* manager = database ? GetDatabaseEnumManager(database) : nullptr;
  sLONG id = 0;
  return manager && manager->FindIdByName(name, &id) ? id : 0;
}

}  // namespace

VQzList::VQzList(VQzDatabase* database, sLONG id) : VQzObject(database, id, kMoverKindList) {
  if (database && id > 0) GetEnumNameOrEmpty(database, id, fName);
}

std::unique_ptr<MoverData> VQzList::ExportData() {
  VEnumManager_resource* manager = fDatabase ? GetDatabaseEnumManager(fDatabase) : nullptr;
  VTree* tree = manager ? manager->LoadList(fID) : nullptr;
  if (!tree) return nullptr;
  VValueBag bag;
  tree->SaveToBag(bag, nullptr);
  tree->Release();
  return BagToData(bag);
}

namespace {

template <typename F>
void ForEachItem(const VTree* tree, F f, int depth = 0) {
  if (!tree || depth > 64) return;
  VTreeItemIterator it(tree);
  while (VTreeItem* item = it.Next()) {
    f(*item);
    ForEachItem(item->GetSubList(), f, depth + 1);
  }
}

VRefPtr<VTree> LoadTree(VQzDatabase* database, sLONG id) {
  VEnumManager_resource* manager = database ? GetDatabaseEnumManager(database) : nullptr;
  return VRefPtr<VTree>::Adopt(manager && id > 0 ? manager->LoadList(id) : nullptr);
}

}  // namespace

bool TreeUsesPictures(const VTree* tree) {
  bool found = false;
  ForEachItem(tree, [&found](VTreeItem& item) { found |= item.GetIconRef() != 0; });
  return found;
}

void CollectTreePictures(VQzObject& owner, VQzDatabase* database, const VTree* tree) {
  ForEachItem(tree, [&](VTreeItem& item) {
    const sLONG r = item.GetIconRef();
    if (r <= 0) return;
    if (r > kLibraryPictureReference) owner.AddCollected(new VQzPict(database, r - kLibraryPictureReference, 5));
    else owner.AddCollected(new VQzPict(database, r, sWORD(r > 65536 ? 3 : 4)));
  });
}

bool RewriteTreePictureReferences(VTree* tree, const std::map<sLONG, sLONG>& newByOld) {
  bool changed = false;
  ForEachItem(tree, [&](VTreeItem& item) {
    const auto it = newByOld.find(item.GetIconRef());
    if (it == newByOld.end()) return;
    item.SetIconRef(it->second, true);
    changed = true;
  });
  return changed;
}

namespace {

// The pictures among the dependencies imported into the target; the item references that change,
// old to new. Every item is then rewritten once from the source's reference: a copy's new number
// can be another picture's number in the source.
std::map<sLONG, sLONG> ImportItemPictures(const VQzObjectList& dependencies, VQzDatabase* target) {
  std::map<sLONG, sLONG> newByOld;
  for (VQzObject* dependency : dependencies) {
    if (!dependency || !dependency->IsPicture()) continue;
    const auto& picture = static_cast<const VQzPict&>(*dependency);
    const sLONG old = dependency->fSourceID;
    dependency->fDatabase = target;
    if (!dependency->Import(target, true, false) || picture.fPictureKind != 5 || dependency->fID == old) continue;
    newByOld.emplace(old + kLibraryPictureReference, dependency->fID + kLibraryPictureReference);
    if (IsMoveLogOpen()) WriteMoveLogLine(*dependency, &old, nullptr);
  }
  return newByOld;
}

}  // namespace

bool VQzList::HasDependencies() {
  if (!GetMoverWithDependencies()) return false;
  return TreeUsesPictures(LoadTree(fDatabase, fID).Get());
}

void VQzList::CollectDependencies() {
  MakeDependencies(true);
  VRefPtr<VTree> tree = LoadTree(fDatabase, fID);
  if (tree) CollectTreePictures(*this, fDatabase, tree.Get());
}

void VQzList::ImportDependencies(VQzDatabase* target) {
  if (!fDependencies || !target) return;
  VRefPtr<VTree> tree = LoadTree(target, fID);
  if (!tree) return;
  const std::map<sLONG, sLONG> newByOld = ImportItemPictures(*fDependencies, target);
  if (!newByOld.empty() && RewriteTreePictureReferences(tree.Get(), newByOld))
    if (VEnumManager_resource* manager = GetDatabaseEnumManager(target)) manager->UpdateList(tree.Get(), fID, manager);
}

bool VQzList::Import(VQzDatabase* target, bool withDependencies, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    fID = FindList(target, fName);
    return fImported;
  }
  VEnumManager_resource* manager = GetDatabaseEnumManager(target);
  VValueBag bag;
  if (!manager || !DataToBag(*fData, bag) || !manager->LockForEditing(nullptr)) return fImported;
  auto tree = VRefPtr<VTree>::Adopt(new VTree(target));
  tree->LoadFromBag(bag);
  // A replaced list is written over in place under its own number; a copy gets a free name.
  const sLONG replaced = fAction == kMoverReplace ? FindList(target, fName) : 0;
  if (replaced == 0) GetUniqueName(fName, target);
  const VRefPtr<VTree> original = LoadTree(target, replaced);
  sLONG id = 0;
  if (manager->SaveList(tree.Get(), fName, manager, &id) == 0 && id > 0) {
    if (original)
      RestoreReplacedOnRefusal(*this, [target, original, replaced] {
        VEnumManager_resource* lists = GetDatabaseEnumManager(target);
        return lists && lists->UpdateList(original.Get(), replaced, lists) == 0;
      });
    fID = id;
    fDatabase = target;
    fImported = true;
    if (withDependencies && fDependencies) ImportDependencies(target);
  }
  return fImported;
}

bool VQzList::Withdraw(VQzDatabase* target) {
  VEnumManager_resource* manager = target && fImported ? GetDatabaseEnumManager(target) : nullptr;
  return manager && fID > 0 && manager->DeleteList(fID, manager);
}

bool VQzList::ExistsIn(VQzDatabase* database) { return FindList(database ? database : fDatabase, fName) != 0; }

bool VQzList::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxListName, [database](const VString& c) { return FindList(database, c) == 0; });
  return !outName.IsEmpty();
}

namespace {

VTreeMenu* MenuBarOf(const VString& reference) {
  return !reference.IsEmpty() && GetTreeMenuManager() ? GetTreeMenuManager()->FindMenu(reference) : nullptr;
}

}  // namespace

sLONG FindMenuBarNumber(VQzDatabase* database, const VString& name) {
  VMenuList* menus = database && !name.IsEmpty() ? database->GetMenuList() : nullptr;
  VTreeMenu* bar = menus ? MenuBarOf(menus->FindMenuRefByName(name)) : nullptr;
  return bar ? bar->GetIdProperty() : 0;
}

VQzMBar::VQzMBar(VQzDatabase* database, sLONG id) : VQzObject(database, id, kMoverKindMenuBar) {
  if (VMenuList* menus = database && id != 0 ? database->GetMenuList() : nullptr)
    if (VTreeMenu* bar = MenuBarOf(menus->FindMenuRefById(id))) fName = bar->GetDistantName();
}

bool VQzMBar::ExistsIn(VQzDatabase* database) { return FindMenuBarNumber(database ? database : fDatabase, fName) != 0; }

namespace {

constexpr sLONG kMaxMenuBarName = 32000;

CPseudoResContainer* MenuContainer(VQzDatabase* database) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  return resources ? resources->GetMainContainer() : nullptr;
}

// The bar of that name leaves the database's list and its stored resource goes.
void RemoveMenuBar(VQzDatabase* database, VTreeMenu* bar) {
  VMenuList* menus = database ? database->GetMenuList() : nullptr;
  if (!menus || !bar) return;
  const sLONG resource = bar->GetResourceId();
  menus->RemoveMenuBarEntry(bar);
  if (CPseudoResContainer* container = MenuContainer(database)) container->RemoveResource(kResType_MenuBar, resource);
}

// The bar as the database shows it, its shared menus copied in; null when there is none.
VRefPtr<VTreeMenu> InstanceOfBar(VQzDatabase* database, sLONG number) {
  VMenuList* menus = database ? database->GetMenuList() : nullptr;
  const VString reference = menus ? menus->FindMenuRefById(number) : VString();
  return VRefPtr<VTreeMenu>::Adopt(reference.IsEmpty() ? nullptr : menus->NewInstanceOfBar(reference));
}

// Items, depth first, with a picture number as their icon reference.
template <typename F>
void ForEachPictureItem(const VTreeMenu* menu, F f, int depth = 0) {
  if (!menu || depth > 64) return;
  for (sLONG i = 1; i <= menu->GetItemCount(); ++i) {
    VTreeMenuItem* item = menu->GetMenuItemAt(i);
    if (!item) continue;
    const std::string icon = item->GetItemIconReference().ToUTF8();
    if (!icon.empty() && icon.size() <= 9 && icon.find_first_not_of("0123456789") == std::string::npos)
      if (const sLONG r = sLONG(std::stol(icon)); r > 0) f(*item, r);
    ForEachPictureItem(item->GetSubMenu(), f, depth + 1);
  }
}

}  // namespace

bool VQzMBar::HasDependencies() {
  if (!GetMoverWithDependencies()) return false;
  bool found = false;
  ForEachPictureItem(InstanceOfBar(fDatabase, fID).Get(), [&found](VTreeMenuItem&, sLONG) { found = true; });
  return found;
}

void VQzMBar::CollectDependencies() {
  MakeDependencies(true);
  ForEachPictureItem(InstanceOfBar(fDatabase, fID).Get(), [this](VTreeMenuItem&, sLONG r) {
    if (r > kLibraryPictureReference) AddCollected(new VQzPict(fDatabase, r - kLibraryPictureReference, 5));
    else AddCollected(new VQzPict(fDatabase, r, sWORD(r > 65536 ? 3 : 4)));
  });
}

std::unique_ptr<MoverData> VQzMBar::ExportData() {
  VRefPtr<VTreeMenu> bar = InstanceOfBar(fDatabase, fID);
  if (!bar) return nullptr;
  VValueBag bag;
  bar->SaveToBag(*bag.AddElement(VString("MenuBar")));
  return BagToData(bag);
}

bool VQzMBar::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxMenuBarName,
                                 [database](const VString& c) { return FindMenuBarNumber(database, c) == 0; });
  return !outName.IsEmpty();
}

void VQzMBar::ImportPictures(VQzDatabase* target, VTreeMenu& bar) {
  const std::map<sLONG, sLONG> newByOld = ImportItemPictures(*fDependencies, target);
  ForEachPictureItem(&bar, [&newByOld](VTreeMenuItem& item, sLONG r) {
    if (const auto it = newByOld.find(r); it != newByOld.end())
      item.SetItemIconReference(VString(std::to_string(it->second).c_str()));
  });
}

bool VQzMBar::Import(VQzDatabase* target, bool withDependencies, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    fID = FindMenuBarNumber(target, fName);
    return fImported;
  }
  VMenuList* menus = target->GetMenuList();
  CPseudoResContainer* container = MenuContainer(target);
  VValueBag bag;
  const VValueBag* stored = DataToBag(*fData, bag) ? bag.GetElement(VString("MenuBar")) : nullptr;
  if (!menus || !container || !stored) return fImported;
  VQzUserLockManager* locks = GetUserLockManager(target);
  VRefPtr<VQzUserLock> lock = VRefPtr<VQzUserLock>::Adopt(locks ? locks->LockMenus(0, nullptr, nullptr) : nullptr);
  if (locks && !lock) {
    ReportMoverProblem(VString(("The menu bar " + fName.ToUTF8() + " is not pasted: the menu bars are being edited.").c_str()));
    return fImported;
  }
  VRefPtr<VTreeMenu> bar;
  NewTreeMenu(bar, target);
  bar->LoadFromBag(*stored, true);
  if (fName.IsEmpty()) fName = bar->GetDistantName();
  // A replaced bar goes only once the new one is stored under its name.
  const VString replaced = fAction == kMoverReplace ? menus->FindMenuRefByName(fName) : VString();
  if (!MenuBarOf(replaced)) GetUniqueName(fName, target);
  bar->SetDistantName(fName);
  if (withDependencies && fDependencies) ImportPictures(target, *bar);
  // The numbers count on from the stored bars; a default bar in memory has one of them.
  sLONG number = menus->NextMenuBarNumber();
  for (int i = 0; i < 100 && number > 0 && !menus->FindMenuRefById(number).IsEmpty(); ++i) number = menus->NextMenuBarNumber();
  // The default bar of a structure that stores none is entered under an id of its own, which no
  // stored resource has.
  sLONG resource = container->UniqueID(kResType_MenuBar);
  const std::vector<sLONG> taken = container->GetResourceIDs(kResType_MenuBar);
  while (resource > 0 && (!menus->GetRefOfNumber(resource).IsEmpty() ||
                          std::find(taken.begin(), taken.end(), resource) != taken.end()))
    ++resource;
  bar->SetIdProperty(number);
  bar->SetResourceId(resource);
  if (number <= 0 || resource <= 0 || VMenuList::WriteMenuBar(*container, bar.Get(), resource) != resource) return fImported;
  if (!menus->AddMenuBarEntry(bar.Get(), resource)) {
    container->RemoveResource(kResType_MenuBar, resource);
    return fImported;
  }
  if (VTreeMenu* original = MenuBarOf(replaced)) {
    const sLONG originalResource = original->GetResourceId();
    RemoveReplacedAfterPaste(*this, [target, replaced, originalResource] {
      VTreeMenu* bar = MenuBarOf(replaced);
      if (!bar || bar->GetResourceId() != originalResource) return false;
      RemoveMenuBar(target, bar);
      return true;
    });
  }
  fDatabase = target;
  fID = number;
  fResourceID = resource;
  fImported = true;
  return fImported;
}

bool VQzMBar::Withdraw(VQzDatabase* target) {
  VMenuList* menus = target && fImported ? target->GetMenuList() : nullptr;
  VTreeMenu* bar = menus ? MenuBarOf(menus->FindMenuRefById(fID)) : nullptr;
  if (!bar || bar->GetResourceId() != fResourceID) return false;
  RemoveMenuBar(target, bar);
  return true;
}
