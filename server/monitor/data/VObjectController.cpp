#include "server/monitor/data/VObjectController.h"

#include <algorithm>

#include "platform/fundus/VStream.h"

using namespace nexa;

namespace {

// A count read from a peer may not ask for more entries than the bytes left could hold.
bool ObjectCountFits(VStream* stream, sLONG count, sLONG8 minBytesEach) {
  return count >= 0 && stream->GetLastError() == VE_OK && sLONG8(count) * minBytesEach <= stream->GetRemaining();
}

}  // namespace

// --- VVersionToIDMultimap ---

void VVersionToIDMultimap::Insert(sLONG8 version, sLONG id) {
  fEntries.emplace(version, id);
  ++fCount;
  fChanged = true;
}

bool VVersionToIDMultimap::RemoveID(sLONG id, bool firstOnly) {
  bool any = false;
  for (auto it = fEntries.begin(); it != fEntries.end();) {
    if (it->second != id) {
      ++it;
      continue;
    }
    it = fEntries.erase(it);
    --fCount;
    fChanged = true;
    any = true;
    if (firstOnly) break;
  }
  return any;
}

void VVersionToIDMultimap::CollectSince(sLONG8 version, std::map<sLONG, sLONG8>& out) const {
  for (auto it = fEntries.rbegin(); it != fEntries.rend() && it->first > version; ++it) out.emplace(it->second, it->first);
}

void VVersionToIDMultimap::PurgeRemoved(sLONG8 version, VVersionToIDMultimap& added, std::vector<sLONG>& outIds,
                                        bool firstOnly) {
  if (fEntries.empty() || added.fEntries.empty()) return;
  for (auto it = fEntries.begin(); it != fEntries.end() && it->first <= version;) {
    if (added.RemoveID(it->second, firstOnly)) {
      outIds.push_back(it->second);
      it = fEntries.erase(it);
      --fCount;
      fChanged = true;
    } else {
      ++it;
    }
  }
}

void VVersionToIDMultimap::Clear() {
  if (!fEntries.empty()) fChanged = true;
  fEntries.clear();
  fCount = 0;
}

VError VVersionToIDMultimap::WriteToStream(VStream* stream, sLONG) const {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  stream->PutLong(sLONG(fEntries.size()));
  for (const auto& [version, id] : fEntries) {
    stream->PutLong8(version);
    stream->PutLong(id);
  }
  return stream->GetLastError();
}

VError VVersionToIDMultimap::ReadFromStream(VStream* stream, sLONG) {
  if (!stream) return VE_STREAM_CANNOT_READ;
  sLONG count = stream->GetLong();
  if (!ObjectCountFits(stream, count, 12)) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
  fEntries.clear();
  for (sLONG i = 0; i < count; ++i) {
    sLONG8 version = stream->GetLong8();
    sLONG id = stream->GetLong();
    fEntries.emplace(version, id);
  }
  fCount = count;
  fChanged = true;
  return stream->GetLastError();
}

// --- VObjectController ---

VObjectController::VObjectController() : fId(NextMonitorActionID()) {}

VObjectController::VObjectController(const VString& name) : VObjectController() { SetName(name); }

VObjectController::~VObjectController() {
  for (VValueController* value : fValues) {
    value->SetOwner(nullptr);
    value->Release();
  }
  if (fMaster && fList) {
    if (fMaster == this)
      fList->RemoveMaster(this);
    else
      fList->RemoveSibling(fMaster, this);
  }
  DropMaster();
}

void VObjectController::DropMaster() {
  if (fMaster && fMaster != this) fMaster->Release();
  fMaster = nullptr;
}

bool VObjectController::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  bool any = false;
  for (VValueController* value : fValues) {
    if (value->Update(elapsed, version)) {
      value->Retain();
      changed.push_back(value);
      any = true;
    }
  }
  fUpdated = true;
  return any;
}

const VString& VObjectController::GetNamePrefix() {
  if (fPrefixOutdated && fList) {
    fNamePrefix = fList->GetName();
    fNamePrefix += VString("_");
    fNamePrefix += fName;
    fPrefixOutdated = false;
  }
  return fNamePrefix;
}

const VString& VObjectController::GetIdListName() {
  if (fIdListName.IsEmpty()) {
    fIdListName = GetNamePrefix();
    fIdListName += VString("_ID");
  }
  return fIdListName;
}

void VObjectController::AddValue(VValueController* value) {
  if (!value || value->GetName().IsEmpty()) return;
  value->Retain();
  fValues.push_back(value);
  fValuesByName[std::u16string(value->GetName().View())] = value;
  fValuesById[value->GetId()] = value;
  value->SetOwner(this);
  RegisterValue(value);
}

VValueController* VObjectController::FindValue(sLONG id) const {
  auto it = fValuesById.find(id);
  if (it == fValuesById.end()) return nullptr;
  it->second->Retain();
  return it->second;
}

VValueController* VObjectController::FindValueByKind(sLONG kind) const {
  for (VValueController* value : fValues) {
    if (value->GetKind() == kind) {
      value->Retain();
      return value;
    }
  }
  return nullptr;
}

void VObjectController::GetValues(VValueList& out, bool retain) const {
  if (&out == &fValues) return;
  for (VValueController* value : fValues) {
    if (retain) value->Retain();
    out.push_back(value);
  }
}

void VObjectController::InvalidateValues() {
  for (VValueController* value : fValues) value->Invalidate(false);
}

void VObjectController::CollectChangedValues(sLONG8 version, std::vector<sLONG>& ids, bool& outAny) const {
  for (VValueController* value : fValues) {
    if (value->GetVersion() > version) {
      ids.push_back(value->GetId());
      outAny = true;
    }
  }
}

void VObjectController::CollectNames(std::vector<VString>& out) {
  out.push_back(GetIdListName());
  for (VValueController* value : fValues) {
    if (value->GetValueType() == 5) {
      out.push_back(value->GetDateName());
      out.push_back(value->GetTimeName());
    } else {
      out.push_back(value->GetQualifiedName());
    }
  }
}

void VObjectController::SetMarkedForRemoval(bool flag) {
  fMarkedForRemoval = flag;
  if (!fList) return;
  if (flag)
    fList->MarkForRemoval(this);
  else
    fList->UnmarkForRemoval(this);
}

void VObjectController::SetMaster(VObjectController* master, bool quiet) {
  if (master == fMaster) return;
  if (!quiet && fMaster && fMaster != this && fList) fList->RemoveSibling(fMaster, this);
  DropMaster();
  if (master && master != this) master->Retain();
  fMaster = master;
  fMasterId = master ? master->GetId() : 0;
  if (!quiet && master && fList) fList->AddSibling(master, master == this ? nullptr : this);
  SyncMergedDisplay();
  fMasterChanged = true;
}

void VObjectController::SetMasterID(sLONG id) {
  if (id == fMasterId) return;
  fMasterId = id;
  if (id != 0 && fList) {
    VObjectController* master = fList->RetainObject(id);
    SetMaster(master, false);
    if (master) master->Release();
  } else if (id == 0) {
    SetMaster(nullptr, false);
  }
  fMasterChanged = true;
}

void VObjectController::ResolveMaster() {
  if (fMasterId == 0) {
    if (fMaster) SetMaster(nullptr, false);
    return;
  }
  if (!fMaster || fMaster->GetId() != fMasterId) {
    sLONG id = fMasterId;
    fMasterId = 0;
    SetMasterID(id);
  }
}

void VObjectController::SyncMergedDisplay() {
  if (!fList || fList->GetMergeMode() == fMergedDisplaySeen) return;
  for (VValueController* value : fValues) value->ClearHistory();
  fMergedDisplaySeen = fList->GetMergeMode();
}

void VObjectController::RefreshLinks(bool force) {
  for (VValueController* value : fValues) {
    if (force || value->IsLinkChanged()) {
      value->ResolveLinkedValue();
      value->MarkLinkChanged();
    }
  }
}

VError VObjectController::WriteToStream(VStream* stream, sLONG) const {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  stream->PutValue(fName);
  stream->PutLong(fId);
  stream->PutLong(fMasterId);
  stream->PutByte(fMarkedForRemoval ? 1 : 0);
  stream->PutLong(sLONG(fValues.size()));
  for (VValueController* value : fValues) {
    stream->PutLong(value->GetKind());
    value->WriteToStream(stream);
  }
  return stream->GetLastError();
}

VError VObjectController::ReadFromStream(VStream* stream, sLONG) {
  if (!stream) return VE_STREAM_CANNOT_READ;
  VString name;
  stream->GetValue(name);
  sLONG id = stream->GetLong();
  sLONG masterId = stream->GetLong();
  bool marked = stream->GetByte() != 0;
  sLONG count = stream->GetLong();
  if (!ObjectCountFits(stream, count, 16)) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
  SetName(name);
  fId = id;
  fPrefixOutdated = true;
  fMarkedForRemoval = marked;
  for (sLONG i = 0; i < count; ++i) {
    sLONG kind = stream->GetLong();
    VValueController* value = stream->GetLastError() == VE_OK ? NewValueController(kind) : nullptr;
    if (!value) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
    VError err = value->ReadFromStream(stream);
    if (err == VE_OK) AddValue(value);
    value->Release();
    if (err != VE_OK) return err;
  }
  for (VValueController* value : fValues) value->ResolveLinkedValue();
  SetMasterID(masterId);
  return stream->GetLastError();
}

// --- VObjectsArrayController ---

VObjectsArrayController::VObjectsArrayController() : fId(NextMonitorActionID()) {}

VObjectsArrayController::~VObjectsArrayController() { Clear(); }

void VObjectsArrayController::AddObject(VObjectController* row, sLONG8 version) {
  StCriticalSectionLocker lock(fLock);
  if (!row || version == 0) return;
  row->Retain();
  row->SetList(this);
  fRowsById.emplace(row->GetId(), row);
  if (version > 0) fAdded.Insert(version, row->GetId());
  fRows.push_back(row);
}

void VObjectsArrayController::RemoveObject(sLONG id, sLONG8 version) {
  StCriticalSectionLocker lock(fLock);
  if (version <= 0) return;
  auto found = fRowsById.find(id);
  if (found == fRowsById.end()) return;
  VObjectController* row = found->second;
  fRowsById.erase(found);
  fRows.erase(std::remove(fRows.begin(), fRows.end(), row), fRows.end());
  fMarked.erase(std::remove(fMarked.begin(), fMarked.end(), row), fMarked.end());
  fRemoved.Insert(version, id);
  std::vector<VString> names;
  row->CollectNames(names);
  fRemovedNames.emplace(id, std::move(names));
  ObjectRemoved(row);
  row->Release();
}

bool VObjectsArrayController::RemoveMarked(sLONG8 version) {
  StCriticalSectionLocker lock(fLock);
  if (fMarked.empty()) return false;
  std::vector<VObjectController*> marked;
  marked.swap(fMarked);
  for (VObjectController* row : marked) RemoveObject(row->GetId(), version);
  return true;
}

void VObjectsArrayController::MarkForRemoval(VObjectController* row) {
  StCriticalSectionLocker lock(fLock);
  if (row && std::find(fMarked.begin(), fMarked.end(), row) == fMarked.end()) fMarked.push_back(row);
}

void VObjectsArrayController::UnmarkForRemoval(VObjectController* row) {
  StCriticalSectionLocker lock(fLock);
  fMarked.erase(std::remove(fMarked.begin(), fMarked.end(), row), fMarked.end());
}

VObjectController* VObjectsArrayController::FindObject(sLONG id) const {
  StCriticalSectionLocker lock(fLock);
  auto it = fRowsById.find(id);
  return it == fRowsById.end() ? nullptr : it->second;
}

VObjectController* VObjectsArrayController::RetainObject(sLONG id) const {
  StCriticalSectionLocker lock(fLock);
  VObjectController* row = FindObject(id);
  if (row) row->Retain();
  return row;
}

VValueController* VObjectsArrayController::FindValue(sLONG id) const {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows)
    if (VValueController* value = row->FindValue(id)) return value;
  return nullptr;
}

VValueController* VObjectsArrayController::FindValueByKind(sLONG kind) const {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows)
    if (VValueController* value = row->FindValueByKind(kind)) return value;
  return nullptr;
}

void VObjectsArrayController::GetObjects(std::vector<VObjectController*>& out) const {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows) {
    row->Retain();
    out.push_back(row);
  }
}

size_t VObjectsArrayController::CountObjects() const {
  StCriticalSectionLocker lock(fLock);
  return fRows.size();
}

void VObjectsArrayController::CollectChangedValues(sLONG8 version, std::vector<sLONG>& valueIds,
                                                   std::vector<sLONG>& rowIds) const {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows) {
    bool any = false;
    row->CollectChangedValues(version, valueIds, any);
    if (any) rowIds.push_back(row->GetId());
  }
}

void VObjectsArrayController::GetChangesSince(sLONG8 version, std::map<sLONG, sLONG8>& added,
                                              std::map<sLONG, sLONG8>& removed) const {
  {
    StCriticalSectionLocker lock(fLock);
    fAdded.CollectSince(version, added);
    fRemoved.CollectSince(version, removed);
  }
  if (added.empty() || removed.empty()) return;
  // A row that came and went since that version is of no interest to the window.
  for (auto it = added.begin(); it != added.end();) {
    auto other = removed.find(it->first);
    if (other == removed.end()) {
      ++it;
      continue;
    }
    removed.erase(other);
    it = added.erase(it);
  }
}

void VObjectsArrayController::GetAllValues(VValueList& out) const {
  out.clear();
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows) row->GetValues(out, true);
}

void VObjectsArrayController::GetGroup(VObjectController* row, std::vector<VObjectController*>& out,
                                       bool includeMaster) const {
  out.clear();
  if (!row) return;
  StCriticalSectionLocker lock(fLock);
  for (const auto& [master, members] : fSiblings) {
    if (master != row && std::find(members.begin(), members.end(), row) == members.end()) continue;
    out = members;
    if (includeMaster) out.push_back(master);
    return;
  }
}

void VObjectsArrayController::GetMasters(std::map<VObjectController*, std::vector<VObjectController*>>& out) const {
  StCriticalSectionLocker lock(fLock);
  out = fSiblings;
}

void VObjectsArrayController::Purge(sLONG8 version) {
  StCriticalSectionLocker lock(fLock);
  if (!fAdded.IsChanged() && !fRemoved.IsChanged()) return;
  std::vector<sLONG> ids;
  fRemoved.PurgeRemoved(version, fAdded, ids, true);
  for (sLONG id : ids) {
    auto it = fRemovedNames.find(id);
    if (it != fRemovedNames.end()) fRemovedNames.erase(it);
  }
  fAdded.SetChanged(false);
  fRemoved.SetChanged(false);
}

void VObjectsArrayController::GetRemovedNames(std::vector<VString>& out, sLONG id) const {
  StCriticalSectionLocker lock(fLock);
  out.clear();
  auto it = fRemovedNames.find(id);
  if (it != fRemovedNames.end()) out = it->second;
}

void VObjectsArrayController::AddSibling(VObjectController* master, VObjectController* row) {
  StCriticalSectionLocker lock(fLock);
  std::vector<VObjectController*>& members = fSiblings[master];
  if (row && std::find(members.begin(), members.end(), row) == members.end()) members.push_back(row);
}

void VObjectsArrayController::RemoveSibling(VObjectController* master, VObjectController* row) {
  StCriticalSectionLocker lock(fLock);
  if (!master || !row) return;
  auto it = fSiblings.find(master);
  if (it == fSiblings.end()) return;
  std::vector<VObjectController*>& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), row), members.end());
  if (members.empty() || (members.size() == 1 && members[0] == master)) RemoveMaster(master);
}

void VObjectsArrayController::RemoveMaster(VObjectController* master) {
  StCriticalSectionLocker lock(fLock);
  auto it = fSiblings.find(master);
  if (it == fSiblings.end()) return;
  std::vector<VObjectController*> members = std::move(it->second);
  fSiblings.erase(it);
  for (VObjectController* row : members) row->SetMaster(nullptr, true);
}

void VObjectsArrayController::RefreshMasters(bool force) {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows) {
    if (!force && !row->IsMasterChanged()) continue;
    row->ResolveMaster();
    row->ClearMasterChanged();
  }
}

void VObjectsArrayController::RefreshLinks() {
  StCriticalSectionLocker lock(fLock);
  for (VObjectController* row : fRows) row->RefreshLinks(false);
}

sLONG VObjectsArrayController::CountDependents() const {
  StCriticalSectionLocker lock(fLock);
  return sLONG(std::count_if(fRows.begin(), fRows.end(), [](VObjectController* row) { return row->IsDependent(); }));
}

void VObjectsArrayController::Clear() {
  StCriticalSectionLocker lock(fLock);
  std::vector<VObjectController*> rows;
  rows.swap(fRows);
  fRowsById.clear();
  fMarked.clear();
  fSiblings.clear();
  // The rows may outlive the list (the window holds some): they must not reach it again.
  for (VObjectController* row : rows) {
    row->SetList(nullptr);
    row->Release();
  }
  fRemovedNames.clear();
  fRemoved.Clear();
  fAdded.Clear();
}

bool VObjectsArrayController::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  StCriticalSectionLocker lock(fLock);
  bool any = RemoveMarked(version);
  std::vector<VObjectController*> rows = fRows;
  for (VObjectController* row : rows) any = row->Update(elapsed, changed, version) || any;
  any = RemoveMarked(version) || any;
  return any;
}

VError VObjectsArrayController::WriteToStream(VStream* stream, sLONG) const {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  StCriticalSectionLocker lock(fLock);
  stream->PutValue(fName);
  stream->PutValue(fListName);
  stream->PutLong(fId);
  fRemoved.WriteToStream(stream);
  fAdded.WriteToStream(stream);
  stream->PutLong(sLONG(fRows.size()));
  for (VObjectController* row : fRows) {
    stream->PutLong(row->GetObjectKind());
    row->WriteToStream(stream);
  }
  return stream->GetLastError();
}

VError VObjectsArrayController::ReadFromStream(VStream* stream, sLONG) {
  if (!stream) return VE_STREAM_CANNOT_READ;
  StCriticalSectionLocker lock(fLock);
  VString name, listName;
  stream->GetValue(name);
  stream->GetValue(listName);
  SetName(name);
  SetListName(listName);
  fId = stream->GetLong();
  VError err = fRemoved.ReadFromStream(stream);
  if (err == VE_OK) err = fAdded.ReadFromStream(stream);
  if (err != VE_OK) return err;
  sLONG count = stream->GetLong();
  if (!ObjectCountFits(stream, count, 8)) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
  for (sLONG i = 0; i < count; ++i) {
    sLONG kind = stream->GetLong();
    VObjectController* row = stream->GetLastError() == VE_OK ? NewObjectController(kind) : nullptr;
    if (!row) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
    row->SetList(this);
    err = row->ReadFromStream(stream);
    if (err == VE_OK) {
      AddObject(row, -1);
      row->ResolveMaster();
    }
    row->Release();
    if (err != VE_OK) return err;
  }
  return stream->GetLastError();
}

VError VObjectsArrayController::WriteMasters(VStream* stream) const {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  StCriticalSectionLocker lock(fLock);
  stream->PutLong(sLONG(fRows.size()));
  for (VObjectController* row : fRows) {
    stream->PutLong(row->GetId());
    stream->PutLong(row->GetMasterID());
  }
  return stream->GetLastError();
}

VError VObjectsArrayController::ReadMasters(VStream* stream) {
  if (!stream) return VE_STREAM_CANNOT_READ;
  StCriticalSectionLocker lock(fLock);
  sLONG count = stream->GetLong();
  if (!ObjectCountFits(stream, count, 8)) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
  for (sLONG i = 0; i < count; ++i) {
    sLONG id = stream->GetLong();
    sLONG masterId = stream->GetLong();
    VObjectController* row = FindObject(id);
    if (row) row->SetMaster(masterId ? FindObject(masterId) : nullptr, false);
  }
  return stream->GetLastError();
}
