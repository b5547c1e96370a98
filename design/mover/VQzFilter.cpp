#include "design/mover/VQzFilter.h"

#include "database/VQzDatabase.h"
#include "forms/VFilterManager_resource.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxFilterName = 32000;

sLONG FindFilter(VQzDatabase* database, const VString& name) {
  VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr;
  return filters && !name.IsEmpty() ? filters->GetFilterIndex(name) : 0;
}

}  // namespace

VQzFilter::VQzFilter(VQzDatabase* database, sLONG id, const char* kindSuffix)
    : VQzNamedToolboxObject(database, id, kindSuffix) {
  if (VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr)
    filters->GetFilterName(id, fName);
}

std::unique_ptr<MoverData> VQzFilter::ExportData() {
  VFilterManager_resource* filters = fDatabase ? fDatabase->GetFilterManager() : nullptr;
  if (!filters || fID <= 0 || fID > filters->GetCount()) return nullptr;
  VFilter* filter = filters->RetainFilterAt(fID);
  if (!filter) return nullptr;
  VValueBag bag;
  bag.SetString(VString("name"), filter->GetName());
  bag.SetString(VString("value"), filter->GetValue());
  filter->Release();
  return BagToData(bag);
}

bool VQzFilter::ExistsIn(VQzDatabase* database) { return FindFilter(database ? database : fDatabase, fName) > 0; }

bool VQzFilter::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxFilterName, [database](const VString& c) { return FindFilter(database, c) <= 0; });
  return !outName.IsEmpty();
}

bool VQzFilter::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    const sLONG found = FindFilter(target, fName);
    fID = found > 0 ? found : 0;
    return fImported;
  }
  VFilterManager_resource* filters = target->GetFilterManager();
  VValueBag bag;
  if (!filters || !DataToBag(*fData, bag)) return fImported;
  VString name, value;
  bag.GetString(VString("name"), name);
  bag.GetString(VString("value"), value);
  if (fName.IsEmpty()) fName = name;
  sLONG id = 0;
  if (fAction == kMoverReplace && FindFilter(target, fName) > 0) {
    // Its definition changes in place: the name and number stay.
    id = filters->ReplaceFilter(fName, fName, value);
  } else {
    GetUniqueName(fName, target);
    id = filters->AddNewFilter(fName, value);
  }
  if (id <= 0 || !filters->Save()) return fImported;
  fDatabase = target;
  fID = id;
  fImported = true;
  return fImported;
}
