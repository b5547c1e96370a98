#include "server/monitor/data/VQzServerDataController.h"

#include <algorithm>
#include <atomic>

#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VMonitorValues.h"

using namespace nexa;

namespace {

thread_local VQzServerDataController* tSamplingController = nullptr;
std::atomic<VQzServerDataController*> gLocalDataController{nullptr};
std::atomic<MonitorQuitQuery> gMonitorQuitQuery{nullptr};

constexpr uLONG kDetailsGraceMs = 10000;

// The marks between the sections of the monitor data reply.
enum : uBYTE {
  kMarkChangedValues = 2,
  kMarkRemovedRows = 3,
  kMarkFigures = 4,
  kMarkRows = 5,
  kMarkLists = 6,
  kMarkEnd = 7,
};

struct ServerFigure {
  sLONG kind;
  const char* name;
  bool flag;
  bool history;
};

// The figures of the server, in the order of the snapshot.
const ServerFigure kServerFigures[] = {
    {0, "Moni_LocalTime", false, false},
    {1, "", false, false},
    {2, "Moni_C_Machine", false, false},
    {3, "Moni_C_System", false, false},
    {4, "Moni_C_Processor", false, false},
    {5, "Moni_C_IPaddress", false, false},
    {12, "Moni_W_Administrator", true, false},
    {14, "_Moni_C_HardDriveTable", true, false},
    {15, "_Moni_C_MemoryTable", true, true},
    {16, "_Moni_C_VirtualMemory", true, true},
    {17, "_Moni_C_ProcessorsTable", true, true},
    {18, "_Moni_C_NetworkTable", true, true},
    {38, "Moni_C_SQzInfo_Structure", true, false},
    {39, "Moni_C_SQzInfo_Data", false, false},
    {40, "Moni_C_SQzInfo_Log", false, false},
    {41, "Moni_W_SQzInfo_StartingDate", true, false},
    {42, "Moni_W_SQzInfo_Uptime", true, false},
    {43, "Moni_C_SQzInfo_IP", false, false},
    {44, "Moni_C_SQzInfo_Port", false, false},
    {45, "Moni_W_SQzInfo_SSLEnabled", false, false},
    {46, "Moni_W_SQzInfo_State", false, false},
    {47, "Moni_W_SQzInfo_PublishState", true, false},
    {50, "Moni_C_Info_Version", true, false},
    {52, "_Moni_C_SQzInfo_CacheMemory", true, true},
    {51, "Moni_C_Context_Compiled", false, false},
    {53, "Moni_W_SQLInfo_State", true, false},
    {54, "Moni_W_SQLInfo_StartingDate", true, false},
    {55, "Moni_W_SQLInfo_Uptime", true, false},
    {56, "Moni_W_SQLInfo_ConnectCount", true, false},
    {58, "Moni_W_SQLInfo_LaunchAtStart", false, false},
    {59, "Moni_C_SQLInfo_IP", false, false},
    {60, "Moni_C_SQLInfo_Port", false, false},
    {61, "Moni_W_SQLInfo_SSLEnabled", false, false},
    {62, "Moni_W_HTTPInfo_State", true, false},
    {63, "Moni_W_HTTPInfo_StartingDate", true, false},
    {64, "Moni_W_HTTPInfo_Uptime", true, false},
    {67, "Moni_C_HTTPInfo_TotalHTTPHits", false, false},
    {68, "Moni_C_WEBInfo_TotalWebSHits", false, false},
    {70, "Moni_C_HTTPInfo_CacheMemory", false, false},
    {71, "Moni_C_HTTPInfo_LogFile", false, false},
    {72, "Moni_C_HTTPInfo_LogFormat", false, false},
    {73, "Moni_W_HTTPInfo_NextLogBackup", true, false},
    {74, "Moni_W_HTTPInfo_LaunchAtStart", true, false},
    {75, "Moni_C_HTTPInfo_IP", false, false},
    {76, "Moni_C_HTTPInfo_Port", false, false},
    {77, "Moni_W_HTTPInfo_SSLEnabled", true, false},
    {78, "Moni_C_HTTPInfo_HTTPSPort", false, false},
    {69, "Moni_C_HTTPInfo_Processes", false, false},
    {79, "Moni_W_SOAPInfo_State", true, false},
    {83, "Moni_W_MNTCE_LastVerification", true, false},
    {84, "Moni_W_MNTCE_LastVerifStatus", false, false},
    {85, "Moni_W_MNTCE_LastCompacting", true, false},
    {86, "Moni_W_MNTCE_LastCompactStatus", false, false},
    {87, "Moni_W_MNTCE_Uptime", true, false},
    {88, "Moni_W_MNTCE_LastBackup", true, false},
    {89, "Moni_W_MNTCE_LastBackupStatus", false, false},
    {90, "Moni_W_MNTCE_NextBackup", true, false},
    {91, "Moni_W_MNTCE_BackupNeededSpace", false, false},
    {92, "Moni_W_MNTCE_BackupAvailSpace", false, false},
    {93, "Moni_W_MNTCE_RequestLog", true, false},
    {94, "Moni_W_MNTCE_RequestLogUptime", false, false},
    {95, "Moni_W_MNTCE_RequestLogStatus", false, false},
};

VValueController* NewServerFigure(const ServerFigure& figure) {
  VString name(figure.name);
  sLONG kind = figure.kind;
  switch (kind) {
    case 0: return new VValueController_LocalTime(name);
    case 1: return new VValueController_ProgressIndicator();
    case 14: return new VValueController_HardDrive(name);
    case 15: case 16: return new VValueController_Memory(name, kind);
    case 17: return new VValueController_Processors(name);
    case 18: return new VValueController_Network(name);
    case 79: return new VValueController_WebServicesServerProxy(name, kind);
    default: break;
  }
  if (kind <= 12) return new VValueController_MachineInfoProxy(name, kind);
  if (kind <= 52) return new VValueController_DatabaseInfoProxy(name, kind);
  if (kind <= 61) return new VValueController_SQLInfoProxy(name, kind);
  if (kind <= 78) return new VValueController_WebServerProxy(name, kind);
  return new VValueController_MaintenanceInfoProxy(name, kind);
}

// A count read from the peer may not promise more entries than the bytes left could hold.
bool DataCountFits(VStream* stream, sLONG count, sLONG8 minBytesEach) {
  return count >= 0 && stream->GetLastError() == VE_OK && sLONG8(count) * minBytesEach <= stream->GetRemaining();
}

struct StSamplingController {
  explicit StSamplingController(VQzServerDataController* controller) : fPrevious(tSamplingController) {
    tSamplingController = controller;
  }
  ~StSamplingController() { tSamplingController = fPrevious; }
  VQzServerDataController* fPrevious;
};

}  // namespace

void SetMonitorQuitQuery(MonitorQuitQuery query) { gMonitorQuitQuery.store(query); }

bool IsMonitorApplicationQuitting() {
  MonitorQuitQuery query = gMonitorQuitQuery.load();
  return query && query();
}

VQzServerDataController* VQzServerDataController::GetSampling() {
  return tSamplingController ? tSamplingController : gLocalDataController.load();
}

void VQzServerDataController::SetLocalController(VQzServerDataController* controller) {
  gLocalDataController.store(controller);
}

VQzServerDataController::VQzServerDataController(bool remote) : fRemote(remote) {}

VQzServerDataController::~VQzServerDataController() {
  Stop();
  if (gLocalDataController.load() == this) gLocalDataController.store(nullptr);
}

bool VQzServerDataController::Start() {
  StCriticalSectionLocker lock(fLock);
  if (fStarted) return true;
  StSamplingController sampling(this);
  fUsers = new VObjectsArrayController_Users();
  fUsers->SetName(VString("_Moni_US"));
  fUsers->SetListName(VString("Moni_X_User_List_U"));
  fUsers->SetSortName(VString("Moni_X_User_Sort_U"));
  fProcesses = new VObjectsArrayController_Processes();
  fProcesses->SetName(VString("_Moni_PS"));
  fProcesses->SetListName(VString("Moni_X_Process_List_U"));
  fProcesses->SetSortName(VString("Moni_X_Process_Sort_U"));
  fProcesses->SetRemote(fRemote);
  fConsole = new VObjectsArrayController_Console();
  fConsole->SetName(VString("_Moni_CO"));
  fConsole->SetListName(VString("Moni_X_Console_List_U"));
  fConsole->SetSortName(VString("Moni_X_Console_Sort_U"));
  if (!fRemote) {
    for (VObjectsArrayController* list : {static_cast<VObjectsArrayController*>(fUsers),
                                          static_cast<VObjectsArrayController*>(fProcesses),
                                          static_cast<VObjectsArrayController*>(fConsole)}) {
      list->Retain();
      RegisterList(list);
    }
    fStartTime = VSystem::GetTickCount();
    VValueController* requestLog = nullptr;
    for (const ServerFigure& figure : kServerFigures) {
      VValueController* value = NewServerFigure(figure);
      if (figure.flag) value->SetHasUpdateFlag(true);
      if (figure.history) value->EnableHistory(60000);
      if (figure.kind == 1) fProgress = static_cast<VValueController_ProgressIndicator*>(value);
      if (figure.kind == 93) requestLog = value;
      if (figure.kind == 94 || figure.kind == 95) value->SetSourceController(requestLog);
      RegisterValue(value, 0);
    }
  }
  fStarted = true;
  return true;
}

void VQzServerDataController::ClearValues() {
  for (VValueController* value : fValues) value->Release();
  fValues.clear();
  fValuesById.clear();
  fVersionIndex.clear();
  fLastVersions.clear();
  fProgress = nullptr;
}

bool VQzServerDataController::Stop() {
  StCriticalSectionLocker lock(fLock);
  if (!fStarted) return true;
  ClearValues();
  for (VObjectsArrayController* list : fLists) list->Release();
  fLists.clear();
  fListsById.clear();
  for (VObjectsArrayController* list : {static_cast<VObjectsArrayController*>(fUsers),
                                        static_cast<VObjectsArrayController*>(fProcesses),
                                        static_cast<VObjectsArrayController*>(fConsole)}) {
    if (list) list->Release();
  }
  fUsers = nullptr;
  fProcesses = nullptr;
  fConsole = nullptr;
  fStarted = false;
  return true;
}

void VQzServerDataController::IndexValue(sLONG id, sLONG8 version) {
  auto last = fLastVersions.find(id);
  if (last != fLastVersions.end()) {
    auto range = fVersionIndex.equal_range(last->second);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == id) {
        fVersionIndex.erase(it);
        break;
      }
    }
    fLastVersions.erase(last);
  }
  fVersionIndex.emplace(version, id);
  fLastVersions[id] = version;
}

void VQzServerDataController::RegisterValue(VValueController* value, sLONG8 version) {
  fValues.push_back(value);
  fValuesById[value->GetId()] = value;
  if (version >= 0) IndexValue(value->GetId(), version);
}

void VQzServerDataController::RegisterList(VObjectsArrayController* list) {
  if (fListsById.count(list->GetId())) {
    list->Release();  // already there: the reference it came with is not needed
    return;
  }
  fLists.push_back(list);
  fListsById[list->GetId()] = list;
}

void VQzServerDataController::Sample() {
  StCriticalSectionLocker lock(fLock);
  StSamplingController sampling(this);
  uLONG now = VSystem::GetTickCount();
  uLONG elapsed = now >= fStartTime ? now - fStartTime : fStartTime - now;
  VValueList changed;
  sLONG8 next = fDataVersion + 1;
  bool any = false;
  for (VValueController* value : fValues) {
    if (value->Update(elapsed, next)) {
      value->Retain();
      changed.push_back(value);
      any = true;
    }
  }
  for (VObjectsArrayController* list : fLists) any = list->Update(elapsed, changed, next) || any;
  if (any || !changed.empty()) {
    ++fDataVersion;
    fLastChangeTime = elapsed;
  }
  for (VValueController* value : changed) {
    IndexValue(value->GetId(), fDataVersion);
    value->Release();
  }
}

void VQzServerDataController::CollectChangedValueIDs(sLONG8 version, std::vector<sLONG>& valueIds,
                                                     std::vector<sLONG>* rowIds) {
  StCriticalSectionLocker lock(fLock);
  for (auto it = fVersionIndex.rbegin(); it != fVersionIndex.rend() && it->first >= version; ++it)
    valueIds.push_back(it->second);
  for (VObjectsArrayController* list : fLists) {
    std::vector<sLONG> values, rows;
    list->CollectChangedValues(version, values, rows);
    valueIds.insert(valueIds.end(), values.begin(), values.end());
    if (rowIds) rowIds->insert(rowIds->end(), rows.begin(), rows.end());
  }
}

sLONG8 VQzServerDataController::GetValueChangesSince(sLONG8 version, VValueList& out) {
  StCriticalSectionLocker lock(fLock);
  if (version < fDataVersion) {
    std::vector<sLONG> ids;
    CollectChangedValueIDs(version, ids, nullptr);
    for (sLONG id : ids) {
      VValueController* value = FindValue(id);
      if (!value) continue;
      if (VObjectController* owner = value->GetOwner()) owner->Retain();
      out.push_back(value);
    }
  }
  return fDataVersion;
}

void VQzServerDataController::GetObjectChangesSince(sLONG8 version, std::map<sLONG, sLONG8>& added,
                                                    std::map<sLONG, sLONG8>& removed) {
  if (version >= fDataVersion) return;
  StCriticalSectionLocker lock(fLock);
  for (VObjectsArrayController* list : fLists) {
    std::map<sLONG, sLONG8> a, r;
    list->GetChangesSince(version, a, r);
    added.insert(a.begin(), a.end());
    removed.insert(r.begin(), r.end());
  }
}

void VQzServerDataController::GetRemovedNames(std::vector<VString>& out, sLONG rowId) {
  out.clear();
  StCriticalSectionLocker lock(fLock);
  for (VObjectsArrayController* list : fLists) {
    list->GetRemovedNames(out, rowId);
    if (!out.empty()) return;
  }
}

void VQzServerDataController::ReleaseValueList(VValueList& values) {
  for (VValueController* value : values) {
    if (VObjectController* owner = value->GetOwner()) owner->Release();
    value->Release();
  }
  values.clear();
}

VValueController* VQzServerDataController::FindValue(sLONG id) {
  StCriticalSectionLocker lock(fLock);
  auto it = fValuesById.find(id);
  if (it != fValuesById.end()) {
    it->second->Retain();
    return it->second;
  }
  for (VObjectsArrayController* list : fLists)
    if (VValueController* value = list->FindValue(id)) return value;
  return nullptr;
}

VValueController* VQzServerDataController::FindValueByKind(sLONG kind) {
  StCriticalSectionLocker lock(fLock);
  for (VValueController* value : fValues) {
    if (value->GetKind() == kind) {
      value->Retain();
      return value;
    }
  }
  for (VObjectsArrayController* list : fLists)
    if (VValueController* value = list->FindValueByKind(kind)) return value;
  return nullptr;
}

VObjectController* VQzServerDataController::FindObject(sLONG id) {
  StCriticalSectionLocker lock(fLock);
  for (VObjectsArrayController* list : fLists)
    if (VObjectController* row = list->RetainObject(id)) return row;
  return nullptr;
}

VObjectsArrayController* VQzServerDataController::FindList(sLONG id) {
  StCriticalSectionLocker lock(fLock);
  auto it = fListsById.find(id);
  if (it == fListsById.end()) return nullptr;
  it->second->Retain();
  return it->second;
}

void VQzServerDataController::InvalidateAll() {
  StCriticalSectionLocker lock(fLock);
  for (VValueController* value : fValues) value->Invalidate(false);
}

void VQzServerDataController::InvalidateKind(sLONG kind) {
  if (VValueController* value = FindValueByKind(kind)) {
    value->Invalidate(false);
    value->Release();
  }
}

void VQzServerDataController::InvalidateKinds(std::initializer_list<sLONG> kinds) {
  for (sLONG kind : kinds)
    if (kind != -1) InvalidateKind(kind);
}

void VQzServerDataController::RefreshRows(bool force) {
  StCriticalSectionLocker lock(fLock);
  for (VObjectsArrayController* list : fLists) {
    list->RefreshMasters(force);
    list->RefreshLinks();
  }
}

sLONG VQzServerDataController::CountValues() const {
  sLONG count = sLONG(fValues.size());
  for (VObjectsArrayController* list : fLists) {
    std::vector<VObjectController*> rows;
    list->GetObjects(rows);
    if (!rows.empty()) count += sLONG(rows.size()) * rows.front()->GetValueCount();
    for (VObjectController* row : rows) row->Release();
  }
  return count;
}

void VQzServerDataController::Purge() {
  if (fPurgeVersion <= fLastPurgeVersion) return;
  StCriticalSectionLocker lock(fLock);
  for (VObjectsArrayController* list : fLists) list->Purge(fPurgeVersion);
  if (!fVersionIndex.empty() && fVersionIndex.rbegin()->first > fPurgeVersion) {
    for (auto it = fVersionIndex.begin(); it != fVersionIndex.end() && it->first <= fPurgeVersion;) {
      if (fValuesById.count(it->second)) {
        ++it;
        continue;
      }
      auto last = fLastVersions.find(it->second);
      if (last != fLastVersions.end() && last->second == it->first) fLastVersions.erase(last);
      it = fVersionIndex.erase(it);
    }
  }
  fLastPurgeVersion = fPurgeVersion;
}

void VQzServerDataController::SetDetails(bool& flag, uLONG& deadline, bool on) {
  StCriticalSectionLocker lock(fLock);
  if (flag && !on) deadline = VSystem::GetTickCount() + kDetailsGraceMs;
  if (on) deadline = 0;
  flag = on;
}

bool VQzServerDataController::DetailsCollected(bool& flag, uLONG& deadline) {
  StCriticalSectionLocker lock(fLock);
  if (flag) return true;
  if (deadline == 0) return false;
  if (sLONG(deadline - VSystem::GetTickCount()) > 0) return true;
  deadline = 0;
  return false;
}

void VQzServerDataController::SetUserDetails(bool on) { SetDetails(fUserDetails, fUserDetailsDeadline, on); }
void VQzServerDataController::SetProcessDetails(bool on) { SetDetails(fProcessDetails, fProcessDetailsDeadline, on); }
bool VQzServerDataController::IsCollectingUserDetails() { return DetailsCollected(fUserDetails, fUserDetailsDeadline); }
bool VQzServerDataController::IsCollectingProcessDetails() {
  return DetailsCollected(fProcessDetails, fProcessDetailsDeadline);
}

// --- The monitor data reply ---

VError VQzServerDataController::WriteChanges(VStream* stream, sLONG8 version, uLONG since) {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  // A client's copy writes itself only to keep what it holds while it reads a reply.
  if (!fRemote && IsMonitorApplicationQuitting()) return stream->PutLong8(kMonitorQuittingVersion);
  StCriticalSectionLocker lock(fLock);
  stream->PutLong8(fDataVersion);
  stream->PutLong(sLONG(fLastChangeTime));
  stream->PutByte(version == 0 ? 0 : 1);
  auto putVersionMarker = [&](sLONG id) {
    auto last = fLastVersions.find(id);
    stream->PutByte(last != fLastVersions.end() ? 1 : 0);
    if (last != fLastVersions.end()) stream->PutLong8(last->second);
  };
  if (version == 0) {
    stream->PutByte(kMarkFigures);
    stream->PutLong(sLONG(fValues.size()));
    for (VValueController* value : fValues) {
      stream->PutLong(value->GetKind());
      value->WriteToStream(stream);
      putVersionMarker(value->GetId());
    }
    stream->PutByte(kMarkLists);
    stream->PutLong(sLONG(fLists.size()));
    for (VObjectsArrayController* list : fLists) {
      stream->PutLong(list->GetListIndex());
      list->WriteToStream(stream);
    }
  } else {
    std::map<sLONG, sLONG8> added, removed;
    GetObjectChangesSince(version, added, removed);
    stream->PutByte(kMarkRows);
    stream->PutLong(sLONG(added.size()));
    for (const auto& [id, addedVersion] : added) {
      VObjectsArrayController* owner = nullptr;
      VObjectController* row = nullptr;
      for (VObjectsArrayController* list : fLists) {
        if ((row = list->FindObject(id))) {
          owner = list;
          break;
        }
      }
      stream->PutByte(row ? 1 : 0);
      if (!row) continue;
      stream->PutLong(owner->GetId());
      stream->PutLong(row->GetObjectKind());
      stream->PutLong8(addedVersion);
      row->WriteToStream(stream);
    }
    stream->PutByte(kMarkRemovedRows);
    stream->PutByte(kMarkRows);
    stream->PutLong(sLONG(removed.size()));
    for (const auto& [id, removedVersion] : removed) {
      stream->PutLong(id);
      stream->PutLong8(removedVersion);
    }
    std::vector<sLONG> valueIds, rowIds;
    CollectChangedValueIDs(version, valueIds, &rowIds);
    stream->PutByte(kMarkChangedValues);
    stream->PutByte(kMarkFigures);
    stream->PutLong(sLONG(valueIds.size()));
    for (sLONG id : valueIds) {
      VValueController* value = FindValue(id);
      if (!value) {
        stream->PutLong(0);
        continue;
      }
      stream->PutLong(id);
      stream->PutLong(value->GetLinkedValueID());
      value->WriteHistory(stream, since);
      value->WriteValues(stream);
      putVersionMarker(id);
      value->Release();
    }
    stream->PutByte(kMarkRows);
    stream->PutLong(fProcesses ? fProcesses->GetTaskStamp() : 0);
    stream->PutLong(fProcesses ? fProcesses->GetTaskCount() : 0);
    stream->PutLong(sLONG(rowIds.size()));
    for (sLONG id : rowIds) {
      VObjectController* row = FindObject(id);
      stream->PutLong(row ? id : 0);
      stream->PutLong(row ? row->GetMasterID() : 0);
      if (row) row->Release();
    }
  }
  stream->PutByte(kMarkEnd);
  stream->PutLong(fProcesses ? fProcesses->GetCurrentProcessID() : 0);
  return stream->GetLastError();
}

bool VQzServerDataController::ReadSnapshot(VStream* stream) {
  ClearValues();
  for (VObjectsArrayController* list : fLists) list->Release();
  fLists.clear();
  fListsById.clear();
  uBYTE mark = stream->GetByte();
  if (mark == kMarkFigures) {
    sLONG count = stream->GetLong();
    if (!DataCountFits(stream, count, 16)) return false;
    for (sLONG i = 0; i < count; ++i) {
      VValueController* value = NewValueController(stream->GetLong());
      if (!value) return false;
      VError err = value->ReadFromStream(stream);
      RegisterValue(value, -1);
      if (err != VE_OK) return false;
      if (stream->GetByte() > 0) IndexValue(value->GetId(), stream->GetLong8());
      if (value->GetKind() == 1) fProgress = static_cast<VValueController_ProgressIndicator*>(value);
    }
    mark = stream->GetByte();
  }
  if (mark == kMarkLists) {
    sLONG count = stream->GetLong();
    if (!DataCountFits(stream, count, 8)) return false;
    for (sLONG i = 0; i < count; ++i) {
      sLONG index = stream->GetLong();
      VObjectsArrayController* list = index == 0 ? static_cast<VObjectsArrayController*>(fUsers)
                                      : index == 1 ? static_cast<VObjectsArrayController*>(fProcesses)
                                      : index == 2 ? static_cast<VObjectsArrayController*>(fConsole)
                                                   : nullptr;
      if (!list) return false;
      // A later snapshot replaces the rows of the first rather than adding to them.
      list->Clear();
      if (list->ReadFromStream(stream) != VE_OK) return false;
      list->Retain();
      RegisterList(list);
    }
    mark = stream->GetByte();
  }
  fChanges = true;
  if (mark == kMarkEnd) {
    sLONG current = stream->GetLong();
    if (fProcesses) fProcesses->SetCurrentProcessID(current);
  }
  return stream->GetLastError() == VE_OK;
}

bool VQzServerDataController::ReadDelta(VStream* stream) {
  uBYTE mark = stream->GetByte();
  if (mark == kMarkRows) {
    sLONG count = stream->GetLong();
    if (!DataCountFits(stream, count, 1)) return false;
    for (sLONG i = 0; i < count; ++i) {
      if (stream->GetByte() == 0) continue;
      VObjectsArrayController* list = FindList(stream->GetLong());
      VObjectController* row = NewObjectController(stream->GetLong());
      sLONG8 version = stream->GetLong8();
      bool placed = list && row;
      if (placed) {
        row->SetList(list);
        placed = row->ReadFromStream(stream) == VE_OK;
        if (placed) list->AddObject(row, version);
      }
      if (row) row->Release();
      if (list) list->Release();
      if (!placed) return false;
    }
    if (count > 0) fChanges = true;
    mark = stream->GetByte();
  }
  if (mark == kMarkRemovedRows) {
    if (stream->GetByte() != kMarkRows) return false;
    sLONG count = stream->GetLong();
    if (!DataCountFits(stream, count, 12)) return false;
    for (sLONG i = 0; i < count; ++i) {
      sLONG id = stream->GetLong();
      sLONG8 version = stream->GetLong8();
      for (VObjectsArrayController* list : fLists) list->RemoveObject(id, version);
    }
    if (count > 0) fChanges = true;
    mark = stream->GetByte();
  }
  if (mark == kMarkChangedValues) {
    if (stream->GetByte() != kMarkFigures) return false;
    sLONG count = stream->GetLong();
    if (!DataCountFits(stream, count, 4)) return false;
    for (sLONG i = 0; i < count; ++i) {
      sLONG id = stream->GetLong();
      if (id == 0) continue;
      VValueController* value = FindValue(id);
      if (!value) return false;
      value->SetLinkedValueID(stream->GetLong());
      if (value->IsLinkChanged()) fChanges = true;
      bool read = value->ReadHistory(stream) && value->ReadValues(stream) == VE_OK;
      if (read && stream->GetByte() > 0) {
        sLONG8 version = stream->GetLong8();
        value->SetVersion(version);
        IndexValue(id, version);
      }
      value->Release();
      if (!read || stream->GetLastError() != VE_OK) return false;
    }
    mark = stream->GetByte();
    if (mark == kMarkRows) {
      sLONG stamp = stream->GetLong();
      sLONG tasks = stream->GetLong();
      if (fProcesses) fProcesses->SetTaskCounters(stamp, tasks);
      sLONG rows = stream->GetLong();
      if (!DataCountFits(stream, rows, 8)) return false;
      for (sLONG i = 0; i < rows; ++i) {
        sLONG rowId = stream->GetLong();
        sLONG masterId = stream->GetLong();
        if (rowId == 0) continue;
        if (VObjectController* row = FindObject(rowId)) {
          row->SetMasterID(masterId);
          if (row->IsMasterChanged()) fChanges = true;
          row->Release();
        }
      }
      mark = stream->GetByte();
    }
  }
  if (mark == kMarkEnd) {
    sLONG current = stream->GetLong();
    if (fProcesses) fProcesses->SetCurrentProcessID(current);
  }
  return stream->GetLastError() == VE_OK;
}

VError VQzServerDataController::ReadChanges(VStream* stream) {
  if (!fStarted) return 65535;
  if (!stream) return VE_STREAM_CANNOT_READ;
  StCriticalSectionLocker lock(fLock);
  sLONG8 version = stream->GetLong8();
  if (version == kMonitorQuittingVersion || stream->GetLastError() != VE_OK) return stream->GetLastError();
  uLONG changeTime = uLONG(stream->GetLong());
  uBYTE mode = stream->GetByte();
  if (stream->GetLastError() != VE_OK) return stream->GetLastError();
  fChanges = false;
  // What this copy holds, to come back to when the reply cannot be placed whole.
  VPtrStream saved;
  bool hadFigures = !fValues.empty() || !fLists.empty();
  if (hadFigures) {
    saved.OpenWriting();
    sLONG8 keptVersion = fDataVersion;
    WriteChanges(&saved, 0, 0);
    fDataVersion = keptVersion;
    saved.CloseWriting();
  }
  bool ok = mode == 0 ? ReadSnapshot(stream) : mode == 1 ? ReadDelta(stream) : false;
  if (!ok) {
    VError err = stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
    if (hadFigures) {
      saved.OpenReading();
      saved.GetLong8();
      saved.GetLong();
      saved.GetByte();
      ReadSnapshot(&saved);
      saved.CloseReading();
    } else {
      ClearValues();
    }
    // The next request asks for a snapshot.
    fDataVersion = 0;
    fChanges = false;
    return err;
  }
  if (fChanges) RefreshRows(true);
  fDataVersion = version;
  fLastChangeTime = changeTime;
  fChanges = false;
  return stream->GetLastError();
}
