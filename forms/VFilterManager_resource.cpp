#include "forms/VFilterManager_resource.h"

#include <algorithm>
#include <cstring>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResManager.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

namespace {

const VString kFiltersElement("filters");
const VString kNameAttribute("name");
const VString kValueAttribute("value");

// A localized text, or the fallback when the program's lists do not have it.
VString IndexedString(sLONG list, sLONG index, const char* fallback) {
  VString text;
  GetIndexedStringOrRef(list, index, text);
  if (text.IsEmpty() || text.BeginsWith(VString("STR# "))) text = VString(fallback);
  return text;
}

}  // namespace

void VFilter::SaveToBag(VValueBag& bag) const {
  bag.SetString(kNameAttribute, fName);
  bag.SetString(kValueAttribute, fValue);
}

VFilter* NewFilterFromBag(const VValueBag& bag) {
  VString name, value;
  bag.GetString(kNameAttribute, name);
  bag.GetString(kValueAttribute, value);
  return new VFilter(name, value);
}

VFilterManager::~VFilterManager() { Clear(); }

void VFilterManager::Clear() {
  for (VFilter* filter : fFilters) filter->Release();
  fFilters.clear();
}

VFilter* VFilterManager::RetainFilterAt(sLONG index) const {
  if (index < 1 || index > GetCount()) return nullptr;
  VFilter* filter = fFilters[size_t(index - 1)];
  filter->Retain();
  return filter;
}

bool VFilterManager::GetFilterName(sLONG index, VString& outName) const {
  if (index < 1 || index > GetCount()) {
    outName.Clear();
    return false;
  }
  outName = fFilters[size_t(index - 1)]->GetName();
  return true;
}

sLONG VFilterManager::GetFilterIndex(const VString& name) const {
  for (size_t i = 0; i < fFilters.size(); ++i)
    if (fFilters[i]->GetName().EqualToString(name)) return sLONG(i + 1);
  return 0;
}

VFilter* VFilterManager::RetainFilterByName(const VString& name) const { return RetainFilterAt(GetFilterIndex(name)); }

bool VFilterManager::GetFilterValue(const VString& name, VString& outValue) const {
  sLONG index = GetFilterIndex(name);
  if (index == 0) return false;
  outValue = fFilters[size_t(index - 1)]->GetValue();
  return true;
}

sLONG VFilterManager::AddFilter(VFilter* filter) {
  if (filter) {
    filter->Retain();
    fFilters.push_back(filter);
  }
  return GetCount();
}

sLONG VFilterManager::AddNewFilter(const VString& name, const VString& value) {
  VFilter* filter = new VFilter(name, value);
  sLONG count = AddFilter(filter);
  filter->Release();
  return count;
}

sLONG VFilterManager::DuplicateFilter(const VString& name) {
  sLONG index = GetFilterIndex(name);
  if (index == 0) return -1;
  VString value = fFilters[size_t(index - 1)]->GetValue();
  VString suffix(" - ");
  suffix.AppendString(IndexedString(357, 7, "copy")).AppendCString(" ");
  // A copy of a copy loses the old suffix first: a name never carries two.
  VString base = name;
  if (sLONG at = base.Find(suffix); at > 0) base = base.GetSubString(1, at - 1);
  base.AppendString(suffix);
  VString candidate = base;
  for (sLONG n = 1; GetFilterIndex(candidate) != 0; ++n) {
    candidate = base;
    candidate.AppendLong(n);
  }
  return AddNewFilter(candidate, value);
}

sLONG VFilterManager::ReplaceFilter(const VString& oldName, const VString& name, const VString& value) {
  RemoveFilter(oldName);
  return AddNewFilter(name, value);
}

void VFilterManager::RemoveFilter(const VString& name) {
  sLONG index = GetFilterIndex(name);
  if (index == 0) return;
  fFilters[size_t(index - 1)]->Release();
  fFilters.erase(fFilters.begin() + (index - 1));
}

VFilter* VFilterManager::CreateDefaultFilter() {
  VString base = IndexedString(358, 8, "Filter");
  VString value = IndexedString(358, 9, "");
  VString name = base;
  for (sLONG n = 1; GetFilterIndex(name) != 0; ++n) {
    name = base;
    name.AppendLong(n);
  }
  VFilter* filter = new VFilter(name, value);
  AddFilter(filter);
  return filter;
}

void VFilterManager::SaveToBag(VValueBag& bag) const {
  for (VFilter* filter : fFilters) filter->SaveToBag(*bag.AddElement(kFiltersElement));
}

void VFilterManager::LoadFromBag(const VValueBag& bag) {
  for (nexa::VIndex i = 1; i <= bag.GetElementsCount(kFiltersElement); ++i)
    if (const VValueBag* element = bag.GetElement(kFiltersElement, i)) {
      VFilter* filter = NewFilterFromBag(*element);
      AddFilter(filter);
      filter->Release();
    }
}

bool VFilterManager::ImportLegacyTable(const nexa::uBYTE* block, size_t size) {
  if (!block || size < 2) return false;
  // The converter hands the table over in the machine's byte order.
  nexa::sWORD stored = 0;
  std::memcpy(&stored, block, 2);
  sLONG count = stored;
  if (count < 0 || size < 2 + size_t(count) * 114) return false;
  for (sLONG i = 0; i < count; ++i) {
    const nexa::uBYTE* record = block + 2 + 114 * i;
    VString name, value;
    MacStringToVString(record + 1, std::min<sLONG>(record[0], 31), name);
    MacStringToVString(record + 33, std::min<sLONG>(record[32], 81), value);
    AddNewFilter(name, value);
  }
  return true;
}

bool VFilterManager_resource::Reload() {
  if (!fDatabase || !fDatabase->IsClientOfServer()) return false;
  Clear();
  return Load();
}

bool VFilterManager_resource::Load() {
  CPseudoResManager* store = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  if (!fDatabase) return false;
  std::vector<nexa::uBYTE> bytes;
  if (!store || !store->GetResource(kResType_Filters, 0, bytes) || bytes.empty()) return true;
  nexa::VConstPtrStream stream(bytes.data(), bytes.size());
  if (stream.OpenReading() != nexa::VE_OK) return false;
  VValueBag bag;
  nexa::VError err = bag.ReadFromStream(&stream);
  stream.CloseReading();
  if (err != nexa::VE_OK) return false;
  LoadFromBag(bag);
  return true;
}

bool VFilterManager_resource::Save() {
  CPseudoResManager* store = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  if (!store) return false;
  VValueBag bag;
  SaveToBag(bag);
  nexa::VPtrStream stream;
  if (stream.OpenWriting() != nexa::VE_OK) return false;
  nexa::VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != nexa::VE_OK) return false;
  return store->WriteResource(kResType_Filters, 0, stream.GetDataPtr(), size_t(stream.GetDataSize())) == 0;
}

VFilterManager_resource* NewFilterManagerForDatabase(VQzDatabase* database) {
  auto* manager = new VFilterManager_resource(database);
  if (database && !database->IsDialogDatabase()) manager->Load();
  return manager;
}

VFilterIterator::VFilterIterator(const VFilterManager* manager) {
  for (sLONG i = 1; manager && i <= manager->GetCount(); ++i) fSnapshot.push_back(manager->RetainFilterAt(i));
}

VFilterIterator::~VFilterIterator() {
  for (VFilter* filter : fSnapshot) filter->Release();
}

VFilter* VFilterIterator::GetCurrent() const {
  if (fPosition >= fSnapshot.size()) return nullptr;
  fSnapshot[fPosition]->Retain();
  return fSnapshot[fPosition];
}
