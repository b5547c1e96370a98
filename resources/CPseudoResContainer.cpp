#include "resources/CPseudoResContainer.h"

#include <algorithm>

#include "platform/storex/DBQzErrors.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

CPseudoResContainer::CPseudoResContainer(CDBQzBase* base, bool readOnly) : fBase(base), fReadOnly(readOnly) {}
CPseudoResContainer::~CPseudoResContainer() = default;

void CPseudoResContainer::Close(bool) {
  fClosed = true;
  CDBQzBase::NoteResourceChange();
}

void CPseudoResContainer::SetTypeAndCreator(OsType type, OsType creator) {
  fType = type;
  fCreator = creator;
}

sWORD CPseudoResContainer::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  out.clear();
  if (fClosed || !fBase) return kResErr_Refused;
  VError err = fBase->GetResource(type, id, out, outName);
  if (err == VE_OK) return 0;
  return IsDBError(err, kDBErr_FileNotFound) ? kResErr_NotFound : kResErr_Refused;
}

bool CPseudoResContainer::HasResource(OsType type, sLONG id) const { return GetResourceStamp(type, id) != 0; }

sWORD CPseudoResContainer::WriteResource(OsType type, sLONG id, const void* data, size_t size, const VString* name) {
  if (IsReadOnly() || !fBase) return kResErr_Refused;
  std::vector<uBYTE> old;
  VString oldName;
  bool exists = fBase->GetResource(type, id, old, &oldName) == VE_OK;
  const VString& newName = name ? *name : oldName;
  if (exists && old.size() == size && (size == 0 || std::equal(old.begin(), old.end(), static_cast<const uBYTE*>(data))) &&
      newName.EqualToStringRaw(oldName))
    return 0;
  return fBase->SetResource(type, id, data, size, newName) == VE_OK ? 0 : kResErr_Refused;
}

sWORD CPseudoResContainer::RemoveResource(OsType type, sLONG id) {
  if (!HasResource(type, id)) return kResErr_NotFound;
  if (IsReadOnly()) return kResErr_Refused;
  return fBase->DeleteResource(type, id) == VE_OK ? 0 : kResErr_Refused;
}

sWORD CPseudoResContainer::SetResourceName(OsType type, sLONG id, const VString& name) {
  std::vector<uBYTE> data;
  sWORD err = GetResource(type, id, data);
  return err ? err : WriteResource(type, id, data.data(), data.size(), &name);
}

sLONG CPseudoResContainer::CountResources() const { return fClosed || !fBase ? 0 : fBase->CountResources(); }

sLONG CPseudoResContainer::CountResourcesOfType(OsType type) const { return sLONG(GetResourceIDs(type).size()); }

std::vector<sLONG> CPseudoResContainer::GetResourceIDs(OsType type) const {
  return fClosed || !fBase ? std::vector<sLONG>() : fBase->GetResourceIDs(type);
}

std::vector<OsType> CPseudoResContainer::GetResourceTypes() const {
  return fClosed || !fBase ? std::vector<OsType>() : fBase->GetResourceTypes();
}

sLONG8 CPseudoResContainer::GetResourceStamp(OsType type, sLONG id) const {
  return fClosed || !fBase ? 0 : fBase->GetResourceStamp(type, id);
}

sLONG CPseudoResContainer::UniqueID(OsType type) const {
  std::vector<sLONG> ids = GetResourceIDs(type);
  return ids.empty() ? 1 : std::max<sLONG>(ids.back() + 1, 1);
}

// The resources table keeps every resource whole: nothing is known damaged.
void CPseudoResContainer::ListDamagedResources(std::vector<std::pair<OsType, sLONG>>& out) const { out.clear(); }
