#include "design/mover/VQzList.h"

#include "database/VQzDatabase.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/fundus/VValueBag.h"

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

bool VQzList::Import(VQzDatabase* target, bool, bool) {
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
  if (fAction != kMoverReplace || FindList(target, fName) == 0) GetUniqueName(fName, target);
  sLONG id = 0;
  if (manager->SaveList(tree.Get(), fName, manager, &id) == 0 && id > 0) {
    fID = id;
    fDatabase = target;
    fImported = true;
  }
  return fImported;
}

bool VQzList::ExistsIn(VQzDatabase* database) { return FindList(database ? database : fDatabase, fName) != 0; }

bool VQzList::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxListName, [database](const VString& c) { return FindList(database, c) == 0; });
  return !outName.IsEmpty();
}

VQzMBar::VQzMBar(VQzDatabase* database, sLONG id) : VQzObject(database, id, kMoverKindMenuBar) {}
