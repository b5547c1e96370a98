#include "server/monitor/data/VMonitorLists.h"

#include <algorithm>
#include <cmath>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTaskMgr.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

constexpr OsType kTaskKindLanguage = MakeOsType('q', 'z', 'u', 't');

bool ListsCollectUserDetails() {
  VQzServerDataController* data = VQzServerDataController::GetSampling();
  return data && data->IsCollectingUserDetails();
}

// A line of the server's own in its console: when it happened, who tells it, what.
void ListsAddConsoleLine(sLONG source, const VString& message, sLONG8 version) {
  VQzServerDataController* data = VQzServerDataController::GetSampling();
  if (!data || !data->GetConsoleList()) return;
  VTime now;
  VTime::Now(now);
  auto* entry = new VObjectController_Console(now, source, message);
  static_cast<VObjectsArrayController*>(data->GetConsoleList())->AddObject(entry, version);
  entry->Release();
}

VString ListsUserText(const IQzMonitorSources::UserInfo& info, const char* what) {
  VString text(info.name);
  if (!info.hostIP.IsEmpty()) {
    text += VString(" (");
    text += info.hostIP;
    text += VString(")");
  }
  text += VString(what);
  return text;
}

bool ListsCollectProcessDetails() {
  VQzServerDataController* data = VQzServerDataController::GetSampling();
  return data && data->IsCollectingProcessDetails();
}

bool IsSystemOrigin(sLONG origin) {
  switch (origin) {
    case -25: case -24: case -13: case -9: case -5: case -4: case -2: case -1: return true;
    default: return false;
  }
}

}  // namespace

// --- User values (27 to 37) ---

VValueController_UserProxy::VValueController_UserProxy(sLONG kind) : VValueController_Kinded(kind) { InitValues(); }

VValueController_UserProxy::VValueController_UserProxy(const VString& name, sLONG kind, const VUUID& user)
    : VValueController_Kinded(name, kind), fUser(user) {
  InitValues();
}

void VValueController_UserProxy::InitValues() {
  static const sLONG kIntervals[] = {2000, 1000, 1000, -1, 1000, 1000, -1, -1, -1, 1000, 1000};
  SetUpdateInterval(fKind >= 27 && fKind <= 37 ? kIntervals[fKind - 27] : -1);
  if (fKind == 32) fLoginKnown = false;
  if (fKind == 36) fProcessorTime = fProcessorTimeReported = 0;
  if (fKind == 37) fActivity = 0;
}

sLONG VValueController_UserProxy::GetValueType() const {
  switch (fKind) {
    case 27: case 28: case 29: case 31: case 35: return 0;
    case 30: case 36: return 2;
    case 32: return 5;
    case 37: return 1;
    default: return -1;
  }
}

VString& VValueController_UserProxy::GetString(VString& out) const {
  switch (fKind) {
    case 27: out = fName; break;
    case 28: out = fMachineName; break;
    case 29: out = fSessionName; break;
    case 31: out = fIP; break;
    case 35: out = "-"; break;
    default: break;
  }
  return out;
}

sLONG VValueController_UserProxy::GetLong() const {
  if (fKind == 30) return fMachineType;
  if (fKind == 36) return fProcessorTime;
  return -1;
}

void VValueController_UserProxy::GetTime(VTime& out) const {
  if (fKind == 32) out = fLogin;
}

void VValueController_UserProxy::AddLong(sLONG amount) {
  if (fKind == 36) fProcessorTime += amount;
}

void VValueController_UserProxy::AddReal(Real amount) {
  if (fKind == 37) fActivity += amount;
}

bool VValueController_UserProxy::Compute(uLONG) {
  IQzMonitorSources::UserInfo info;
  bool connected = !fUser.IsNull() && IQzMonitorSources::Get().GetUser(fUser, info);
  if (!fUser.IsNull() && !connected) {
    if (VObjectController* owner = GetOwner(); owner && !owner->IsMarkedForRemoval()) owner->SetMarkedForRemoval(true);
    return false;
  }
  auto storeText = [](VString& stored, const VString& text) {
    if (text == stored) return false;
    stored = text;
    return true;
  };
  switch (fKind) {
    case 27: return !info.name.IsEmpty() && storeText(fName, info.name);
    case 28:
      if (!info.hostName.IsEmpty()) SetUpdateInterval(-1);
      return storeText(fMachineName, info.hostName);
    case 29:
      if (info.sessionName.IsEmpty() || info.sessionName == fSessionName) return false;
      fSessionName = info.sessionName;
      SetUpdateInterval(-1);
      return true;
    case 30: fMachineType = info.hostType; return false;
    case 31:
      if (!info.hostIP.IsEmpty() || info.connectionKind == -5) SetUpdateInterval(-1);
      return storeText(fIP, info.hostIP);
    case 32:
      if (fUser.IsNull()) return false;
      fLogin = info.loginTime;
      fLoginKnown = true;
      SetUpdateInterval(-1);
      return true;
    case 36:
      if (fProcessorTime == fProcessorTimeReported) return false;
      fProcessorTimeReported = fProcessorTime;
      return true;
    case 37:
      if (fActivity == fActivityReported) return false;
      fActivityReported = fActivity;
      return true;
    default: return false;
  }
}

VError VValueController_UserProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 27: return stream->PutValue(fName);
    case 28: return stream->PutValue(fMachineName);
    case 29: return stream->PutValue(fSessionName);
    case 31: return stream->PutValue(fIP);
    case 30: return stream->PutLong(fMachineType);
    case 32: stream->PutValue(fLogin); return stream->PutByte(fLoginKnown);
    case 36: return stream->PutLong(fProcessorTime);
    case 37: return stream->PutReal(fActivity);
    default: return stream->GetLastError();
  }
}

VError VValueController_UserProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 27: return stream->GetValue(fName);
    case 28: return stream->GetValue(fMachineName);
    case 29: return stream->GetValue(fSessionName);
    case 31: return stream->GetValue(fIP);
    case 30: fMachineType = stream->GetLong(); break;
    case 32: stream->GetValue(fLogin); fLoginKnown = stream->GetByte() > 0; break;
    case 36: fProcessorTime = stream->GetLong(); break;
    case 37: fActivity = stream->GetReal(); break;
    default: break;
  }
  return stream->GetLastError();
}

// --- Users ---

VObjectController_User::VObjectController_User() : VObjectController(VString("User")) {}

VObjectController_User::VObjectController_User(const VUUID& user) : VObjectController(VString("User")), fUser(user) {
  static const struct {
    sLONG kind;
    const char* name;
  } kUserValues[] = {{27, "Name"},    {28, "MachineName"}, {29, "SessionName"},     {30, "MachineType_L"}, {31, "IPAdress"},
                     {32, "LoginDate"}, {35, "ConnectionType"}, {36, "ProcessorTime_L"}, {37, "RTActivity"}};
  for (const auto& entry : kUserValues) {
    VValueController* value = new VValueController_UserProxy(VString(entry.name), entry.kind, user);
    AddValue(value);
    if (entry.kind == 36) fProcessorTime = value;
    else if (entry.kind == 37) fActivity = value;
    else value->Release();
  }
}

VObjectController_User::~VObjectController_User() {
  if (fProcessorTime) fProcessorTime->Release();
  if (fActivity) fActivity->Release();
}

bool VObjectController_User::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  if (!ListsCollectUserDetails() || IsMarkedForRemoval()) return false;
  return VObjectController::Update(elapsed, changed, version);
}

void VObjectController_User::CheckRemoved() {
  if (fUser.IsNull() || IsMarkedForRemoval()) return;
  IQzMonitorSources::UserInfo info;
  if (IQzMonitorSources::Get().GetUser(fUser, info)) return;
  SetMarkedForRemoval(true);
  VString name;
  if (VValueController* value = FindValueByKind(27)) {
    value->GetString(name);
    value->Release();
  }
  name += VString(" disconnected");
  VQzServerDataController* data = VQzServerDataController::GetSampling();
  ListsAddConsoleLine(kMonitorConsoleSessions, name, data ? data->GetDataVersion() + 1 : 1);
}

void VObjectController_User::AddProcessorTime(sLONG amount) {
  if (fProcessorTime) fProcessorTime->AddLong(amount);
}

void VObjectController_User::AddActivity(Real amount) {
  if (fActivity) fActivity->AddReal(amount);
}

VObjectsArrayController_Users::VObjectsArrayController_Users() = default;

bool VObjectsArrayController_Users::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  IQzMonitorSources& sources = IQzMonitorSources::Get();
  bool added = false;
  if (sources.HasUserManager()) {
    sLONG next = sources.GetNextUserID();
    if (next != fLastUserID) {
      std::vector<VUUID> users;
      sources.GetUsersAfter(fLastUserID, users);
      for (const VUUID& uuid : users) {
        IQzMonitorSources::UserInfo info;
        if (!sources.GetUser(uuid, info)) continue;
        if (info.connectionKind == 0 || info.connectionKind == -5 || info.connectionKind == -6) continue;
        // Asked again between two counts, a user already listed is not listed twice.
        if (VObjectController_User* known = FindUserObject(uuid)) {
          known->Release();
          continue;
        }
        VObjectController_User* row = new VObjectController_User(uuid);
        AddObject(row, version);
        row->Release();
        added = true;
        ListsAddConsoleLine(kMonitorConsoleSessions, ListsUserText(info, " connected"), version);
      }
      fLastUserID = next;
    }
    sLONG removals = sources.GetRemovalCount();
    if (removals != fLastRemovalCount) {
      std::vector<VObjectController*> rows;
      GetObjects(rows);
      for (VObjectController* row : rows) {
        row->CheckRemoved();
        row->Release();
      }
      fLastRemovalCount = removals;
    }
  }
  return VObjectsArrayController::Update(elapsed, changed, version) || added;
}

VObjectController_User* VObjectsArrayController_Users::FindUserObject(const VUUID& user) const {
  if (user.IsNull()) return nullptr;
  std::vector<VObjectController*> rows;
  GetObjects(rows);
  VObjectController_User* found = nullptr;
  for (VObjectController* row : rows) {
    auto* userRow = static_cast<VObjectController_User*>(row);
    if (!found && userRow->HasUser(user)) {
      found = userRow;
      found->Retain();
    }
    row->Release();
  }
  return found;
}

// --- Process values (19 to 26) ---

sLONG VValueController_ProcessProxy::ClassifyTask(const VTask* task) {
  if (!task) return 28;
  if (IQzMonitorSources::Get().IsWorkerBetweenJobs(task)) return 9;
  switch (task->GetKind()) {
    case MakeOsType('W', 'K', 'P', 'L'): return 0;
    case MakeOsType('S', 'Q', 'L', 'N'): return 2;
    case MakeOsType('D', 'B', 'Q', 'C'): case MakeOsType('D', 'B', 'Q', 'F'): case MakeOsType('D', 'B', 'Q', 'G'):
    case MakeOsType('D', 'B', 'Q', 'I'): case MakeOsType('D', 'B', 'Q', 'L'): case MakeOsType('D', 'B', 'Q', 'M'):
      return 3;
    case MakeOsType('H', 'T', 'L', 'S'): return 4;
    case MakeOsType('D', 'B', 'Q', 'U'): return 8;
    case MakeOsType('W', 'K', 'P', 'S'): return 9;
    case MakeOsType('S', 'Q', 'L', 'S'): case MakeOsType('S', 'Q', 'L', 'L'): return 10;
    case MakeOsType('H', 'T', 'T', 'P'): return 13;
    case MakeOsType('L', 'O', 'G', 'G'): return 25;
    case MakeOsType('S', 'N', 'E', 'T'): return 26;
    case MakeOsType('S', 'N', 'S', 'M'): return 27;
    case kTaskKindLanguage: break;
    default: return 28;
  }
  IQzMonitorSources::ProcessInfo info;
  if (!IQzMonitorSources::Get().GetProcessInfo(task, info)) return 0;
  if (info.name.IsEmpty()) {
    if (info.origin == -3) return 23;
    if (info.origin == -32) return 9;
    return 1;
  }
  if (IsSystemOrigin(info.origin)) return info.idle ? 7 : 6;
  return 21;
}

VValueController_ProcessProxy::VValueController_ProcessProxy(sLONG kind) : VValueController_Kinded(kind) { InitValues(); }

VValueController_ProcessProxy::VValueController_ProcessProxy(const VString& name, sLONG kind, VTask* task)
    : VValueController_Kinded(name, kind), fTask(task) {
  if (fTask) fTask->Retain();
  IQzMonitorSources::ProcessInfo info;
  if (fTask && IQzMonitorSources::Get().GetProcessInfo(fTask, info) && info.number > 0) {
    fHasRecord = true;
    fNumber = info.number;
  }
  InitValues();
}

VValueController_ProcessProxy::~VValueController_ProcessProxy() {
  if (fTask) fTask->Release();
}

void VValueController_ProcessProxy::InitValues() {
  bool language = fTask && fTask->GetKind() == kTaskKindLanguage;
  bool fixedIdentity = false;
  if (language && fHasRecord) {
    IQzMonitorSources::ProcessInfo info;
    fixedIdentity = IQzMonitorSources::Get().GetProcessInfo(fTask, info) && info.origin != -3 && info.origin != -32;
  }
  switch (fKind) {
    case 19: case 22: SetUpdateInterval(fixedIdentity ? -1 : 1000); break;
    case 20: fState = fGroupState = -101; SetUpdateInterval(1000); break;
    case 21: SetUpdateInterval(1000); break;
    case 23: fProcessorTime = fGroupProcessorTime = fLastReport = 0; SetUpdateInterval(1000); break;
    case 24:
      fLastSample = VTime();
      fActivity = fActivityIncrease = 0;
      fLastReport = fLastTicks = 0;
      fLastSeconds = 0;
      fGroupActivity = 0;
      SetUpdateInterval(1000);
      break;
    case 25:
      // A language process keeps its user: asked until it is known (the session process may
      // not have taken its connection at the first look), then no more.
      fSessionName = fSessionText = VString("-");
      SetUpdateInterval(1000);
      break;
    case 26: fClientType = VString("-"); SetUpdateInterval(1000); break;
    default: break;
  }
}

sLONG VValueController_ProcessProxy::GetValueType() const {
  switch (fKind) {
    case 19: case 20: case 21: case 23: return 2;
    case 22: case 25: case 26: return 0;
    case 24: return 1;
    default: return -1;
  }
}

VObjectController_Process* VValueController_ProcessProxy::ProcessOwner() const {
  return static_cast<VObjectController_Process*>(GetOwner());
}

bool VValueController_ProcessProxy::IsMergedHead() const {
  VObjectController* owner = GetOwner();
  return owner && owner->IsOwnMaster() && owner->GetList() && owner->GetList()->GetMergeMode();
}

const VValueController_ProcessProxy* VValueController_ProcessProxy::GroupHead() const {
  const VValueController* value = this;
  for (int guard = 0; guard < 16 && value->GetLinkedValue() && value->GetLinkedValue() != value; ++guard)
    value = value->GetLinkedValue();
  return static_cast<const VValueController_ProcessProxy*>(value);
}

sLONG VValueController_ProcessProxy::GetGroupProcessorTime() const { return GroupHead()->fGroupProcessorTime; }
Real VValueController_ProcessProxy::GetGroupActivity() const { return GroupHead()->fGroupActivity; }
sLONG VValueController_ProcessProxy::GetGroupState() const { return GroupHead()->fGroupState; }

VString& VValueController_ProcessProxy::GetString(VString& out) const {
  switch (fKind) {
    case 22: {
      VObjectController_Process* owner = ProcessOwner();
      auto* list = owner ? static_cast<VObjectsArrayController_Processes*>(owner->GetList()) : nullptr;
      // A remote window knows the head by its group alone.
      if (list && list->GetMergeMode() && owner->IsSQLProcess() && (list->GetSQLMaster() == owner || owner->IsOwnMaster()))
        GetLocalizedStringByKeyString(VString("MONI_PROCESS_MergedSQLName"), out);
      else
        out = fName;
      break;
    }
    case 25: out = fSessionText; break;
    case 26: out = fClientType; break;
    default: break;
  }
  return out;
}

sLONG VValueController_ProcessProxy::GetLong() const {
  bool merged = IsMergedHead() && GetLinkedValue();
  switch (fKind) {
    case 19: return fProcessType;
    case 20: return merged ? GetGroupState() : fState;
    case 21: return fNumber;
    case 23: return merged ? GetGroupProcessorTime() : fProcessorTime;
    default: return -1;
  }
}

Real VValueController_ProcessProxy::GetReal() const {
  if (fKind != 24) return -1.0;
  if (IsMergedHead() && GetLinkedValue()) {
    Real group = GetGroupActivity();
    return group < 0.01 ? 0.0 : group;
  }
  return fActivity;
}

void VValueController_ProcessProxy::GetUnit(VString& out) const {
  if (fKind == 24) out = "%";
}

void VValueController_ProcessProxy::PushToGroup() {
  VValueController* linked = GetLinkedValue();
  if (!linked || linked->GetLinkedValue() != linked) return;
  auto* head = static_cast<VValueController_ProcessProxy*>(linked);
  if (fKind == 23) head->fGroupProcessorTime += fProcessorTimeIncrease;
  else if (fKind == 24) head->fGroupActivity += fActivityIncrease;
  else if (fKind == 20 && head->fGroupState != fState) head->fGroupState = fState;
  head->SetChangePending();
}

void VValueController_ProcessProxy::SetSpare(bool on) {
  if (fKind == 19 || (on == (fSpareState != 0))) return;
  if (on) {
    fSpareState = 2;
    Invalidate(false);
    SetUpdateInterval(-1);
    fState = 4;
    fNumber = 0;
    fName = VString("Spare");
    fProcessorTime = 0;
    fActivity = 0;
    fSessionName = fSessionText = fClientType = VString("-");
  } else {
    fSpareState = 0;
    InitValues();
    Invalidate(false);
  }
}

bool VValueController_ProcessProxy::Compute(uLONG elapsed) {
  IQzMonitorSources& sources = IQzMonitorSources::Get();
  IQzMonitorSources::ProcessInfo info;
  bool hasInfo = fTask && sources.GetProcessInfo(fTask, info);
  bool gone = fHasRecord ? !hasInfo : (!fTask || fTask->GetState() >= TS_DYING);
  VObjectController_Process* owner = ProcessOwner();
  if (gone) {
    if (owner && !owner->IsMarkedForRemoval()) owner->Remove();
    return false;
  }
  if (fSpareState == 1 && fKind != 19) return false;
  if (fSpareState == 2 && fKind != 19) {
    fSpareState = 1;
    return true;
  }
  bool changed = false;
  switch (fKind) {
    case 19: {
      sLONG type = ClassifyTask(fTask);
      if (type == fProcessType) break;
      sLONG old = fProcessType;
      fProcessType = type;
      if (owner) {
        if (type == 9) {
          owner->MakeSpare();
          fSpareState = 1;
        } else if (old == 9) {
          owner->LeaveSpare();
          fSpareState = 0;
        }
        owner->Group();
        if (VValueController* time = owner->GetValueOfKind(23)) time->Reset();
        if (VValueController* activity = owner->GetValueOfKind(24)) activity->Reset();
        owner->LinkToUser(false);
      }
      changed = true;
      break;
    }
    case 20: {
      sLONG state = -1;
      if (fHasRecord) {
        state = info.state;
      } else {
        switch (fTask->GetState()) {
          case TS_NONE: state = 7; break;
          case TS_CREATED: state = 8; break;
          case TS_RUNNING: state = 9; break;
          case TS_DYING: state = 10; break;
          default: state = -1; break;
        }
      }
      if (state != fState) {
        fState = state;
        PushToGroup();
        changed = true;
      }
      break;
    }
    case 21:
      if (fHasRecord) fNumber = info.number;
      SetUpdateInterval(-1);
      break;
    case 22: {
      VString name;
      fTask->GetName(name);
      if (name != fName) {
        fName = name;
        changed = true;
      }
      break;
    }
    case 23: {
      if (!fFirstGathered && owner) owner->LinkToUser(false);
      fFirstGathered = true;
      sLONG seconds = 0;
      if (fHasRecord && VTaskMgr::Get()->IsFibersThreadingModel()) {
        seconds = info.runTicks / 60;
      } else {
        Real user = 0, kernel = 0;
        seconds = fTask->GetCPUTimes(user, kernel) ? sLONG(std::ceil(user + kernel)) : 0;
      }
      if (seconds != fProcessorTime) {
        fProcessorTimeIncrease = seconds - fLastReport;
        if (fLinkedToUser && owner && owner->GetUserObject()) owner->GetUserObject()->AddProcessorTime(fProcessorTimeIncrease);
        fProcessorTime = seconds;
        fLastReport = seconds;
        PushToGroup();
        changed = true;
      }
      break;
    }
    case 24: {
      if (!fFirstGathered && owner) owner->LinkToUser(false);
      fFirstGathered = true;
      Real activity = fActivity;
      VTime now;
      VTime::Now(now);
      Real user = 0, kernel = 0;
      if (fTask->GetCPUTimes(user, kernel)) {
        Real seconds = user + kernel;
        if (fLastSeconds > 0 && fLastSeconds <= seconds) {
          sLONG8 ms = (now - fLastSample).ConvertToMilliseconds();
          Real rate = (seconds - fLastSeconds) * 1000.0 / Real(ms > 0 ? ms : 1000);
          activity = std::min(100.0, rate * 100.0);
        }
        fLastSeconds = seconds;
      } else {
        fLastSeconds = 0;
      }
      fLastSample = now;
      if (activity != fActivity) {
        fActivityIncrease = activity - fActivity;
        if (fLinkedToUser && owner && owner->GetUserObject()) owner->GetUserObject()->AddActivity(fActivityIncrease);
        fActivity = activity;
        PushToGroup();
        changed = true;
      }
      if (IsHistoryEnabled()) {
        AddHistoryPoint(elapsed, fActivity, false, false);
        if (owner && owner->IsOwnMaster()) AddHistoryPoint(elapsed, fGroupActivity, true, false);
        changed = true;
      }
      break;
    }
    case 25: {
      VUUID user;
      IQzMonitorSources::UserInfo userInfo;
      VString session;
      if (sources.GetUserOfTask(fTask, user) && sources.GetUser(user, userInfo))
        session = userInfo.connectionKind == -5 && fHasRecord ? info.sessionUserName : userInfo.sessionName;
      else if (fHasRecord && !info.sessionUserName.IsEmpty())
        session = info.sessionUserName;  // no server user known for the task: its process's user
      else
        break;
      if (fTask->GetKind() == kTaskKindLanguage) SetUpdateInterval(-1);
      if (session != fSessionName) {
        fSessionName = fSessionText = session;
        if (userInfo.connectionKind == -5 && !session.IsEmpty()) {
          fSessionText = VString("Launched by ");
          fSessionText += session;
        }
        changed = true;
      }
      break;
    }
    case 26:
      if (fTask->GetKind() == kTaskKindLanguage && hasInfo && info.hasConnection) {
        VString type = info.connectionDescription.IsEmpty() ? VString(".Connecting...") : info.connectionDescription;
        if (type != fClientType) {
          fClientType = type;
          changed = true;
        }
      }
      break;
    default: break;
  }
  if (IsChangePending()) {
    ClearChangePending();
    changed = true;
  }
  return changed;
}

VError VValueController_ProcessProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 19: return stream->PutLong(fProcessType);
    case 20: return stream->PutLong(fState);
    case 21: return stream->PutLong(fNumber);
    case 22: return stream->PutValue(fName);
    case 23:
      stream->PutLong(fProcessorTime);
      stream->PutLong(fGroupProcessorTime);
      stream->PutReal(fGroupActivity);
      return stream->PutLong(fGroupState);
    case 24: return stream->PutReal(fActivity);
    case 25: stream->PutValue(fSessionName); return stream->PutValue(fSessionText);
    case 26: return stream->PutValue(fClientType);
    default: return stream->GetLastError();
  }
}

VError VValueController_ProcessProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 19: fProcessType = stream->GetLong(); break;
    case 20: fState = stream->GetLong(); break;
    case 21: fNumber = stream->GetLong(); break;
    case 22: return stream->GetValue(fName);
    case 23:
      fProcessorTime = stream->GetLong();
      fGroupProcessorTime = stream->GetLong();
      fGroupActivity = stream->GetReal();
      fGroupState = stream->GetLong();
      break;
    case 24: fActivity = stream->GetReal(); break;
    case 25: stream->GetValue(fSessionName); return stream->GetValue(fSessionText);
    case 26: return stream->GetValue(fClientType);
    default: break;
  }
  return stream->GetLastError();
}

// --- Processes ---

VObjectController_Process::VObjectController_Process() : VObjectController(VString("Process")) {}

VObjectController_Process::VObjectController_Process(VTask* task) : VObjectController(VString("Process")), fTask(task) {
  if (!task) return;
  task->Retain();
  static const char* const kProcessValueNames[] = {"Type_L", "State_L", "Num", "Name", "CPUTime_L", "RTActivity",
                                                   "SessionName", "ClientType"};
  for (sLONG kind = 19; kind <= 26; ++kind) {
    auto* value = new VValueController_ProcessProxy(VString(kProcessValueNames[kind - 19]), kind, task);
    if (kind == 24) value->EnableHistory(60000);
    fValues[kind - 19] = value;  // the reference the factory gave
    AddValue(value);
  }
  IQzMonitorSources::ProcessInfo info;
  fLanguageProcess = IQzMonitorSources::Get().GetProcessInfo(task, info) && info.number > 0;
}

VObjectController_Process::~VObjectController_Process() {
  UnlinkFromUser();
  if (fUser) fUser->Release();
  for (VValueController*& value : fValues) {
    if (value) value->Release();
    value = nullptr;
  }
  if (fTask) fTask->Release();
}

void VObjectController_Process::RegisterValue(VValueController* value) {
  sLONG kind = value->GetKind();
  if (kind < 19 || kind > 26 || fValues[kind - 19]) return;
  value->Retain();
  fValues[kind - 19] = value;
}

VValueController* VObjectController_Process::GetValueOfKind(sLONG kind) const {
  return kind >= 19 && kind <= 26 ? fValues[kind - 19] : nullptr;
}

sLONG VObjectController_Process::GetProcessType() const {
  return fValues[0] ? fValues[0]->GetLong() : -1;
}

bool VObjectController_Process::IsUserProcess() const {
  sLONG type = GetProcessType();
  return (type >= 6 && type <= 8) || (type >= 21 && type <= 24);
}

bool VObjectController_Process::IsSystemProcess() const {
  sLONG type = GetProcessType();
  return (type >= 1 && type <= 5) || type == 9 || type == 10 || type == 13;
}

bool VObjectController_Process::IsSQLProcess() const {
  sLONG type = GetProcessType();
  return type == 2 || type == 10;
}

void VObjectController_Process::LinkToUser(bool unlinkOnly) {
  if (fUser) {
    fUser->Release();
    fUser = nullptr;
  }
  if (!unlinkOnly && !IsSpareProcess() && fTask) {
    VUUID user;
    VQzServerDataController* data = VQzServerDataController::GetSampling();
    if (data && data->GetUsersList() && IQzMonitorSources::Get().GetUserOfTask(fTask, user))
      fUser = data->GetUsersList()->FindUserObject(user);
  }
  for (sLONG kind : {23, 24})
    if (auto* value = static_cast<VValueController_ProcessProxy*>(GetValueOfKind(kind))) value->SetLinkedToUser(fUser != nullptr);
}

void VObjectController_Process::UnlinkFromUser() {
  if (!fUser) return;
  if (fValues[4]) fUser->AddProcessorTime(-fValues[4]->GetLong());
  if (fValues[5]) fUser->AddActivity(-fValues[5]->GetReal());
}

void VObjectController_Process::MakeSpare() {
  Detach(false);
  fMergedDisplaySeen = false;
  fGrouped = true;
  for (sLONG kind : {20, 23, 24})
    if (VValueController* value = GetValueOfKind(kind)) value->DetachLinkedValue();
  UnlinkFromUser();
  LinkToUser(true);
  for (sLONG kind = 20; kind <= 26; ++kind)
    if (auto* value = static_cast<VValueController_ProcessProxy*>(GetValueOfKind(kind))) value->SetSpare(true);
}

void VObjectController_Process::LeaveSpare() {
  for (sLONG kind = 20; kind <= 26; ++kind)
    if (auto* value = static_cast<VValueController_ProcessProxy*>(GetValueOfKind(kind))) value->SetSpare(false);
  fGrouped = false;
}

void VObjectController_Process::Group() {
  auto* list = static_cast<VObjectsArrayController_Processes*>(GetList());
  if (!list || !fValues[0] || GetMaster() || fGrouped || !IsSQLProcess()) return;
  const IQzMonitorSources& sources = IQzMonitorSources::Get();
  if (!sources.IsServerApplication() || !sources.HasUserManager()) return;
  VObjectController_Process* master = list->GetSQLMaster();
  // A head that went would keep the group on a row no longer shown: this one heads it instead.
  if (!master || master->IsMarkedForRemoval()) list->SetSQLMaster(this, master != nullptr);
  master = list->GetSQLMaster();
  SetMaster(master, false);
  LinkValuesTo(master);
  fGrouped = true;
  for (VValueController* value : GetValueList()) value->Invalidate(true);
}

void VObjectController_Process::LinkValuesTo(VObjectController_Process* master) {
  VValueController* head = master ? master->GetValueOfKind(23) : nullptr;
  if (!head) return;
  for (sLONG kind : {20, 23, 24}) {
    for (VObjectController_Process* row : {master, this})
      if (VValueController* value = row->GetValueOfKind(kind)) value->SetLinkedValue(head);
  }
}

void VObjectController_Process::Detach(bool stop) {
  SetMaster(nullptr, false);
  for (VValueController* value : GetValueList()) {
    value->DetachLinkedValue();
    if (stop) value->SetUpdateInterval(-1);
  }
}

void VObjectController_Process::Remove() {
  Detach(true);
  SetMarkedForRemoval(true);
}

bool VObjectController_Process::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  if (!ListsCollectProcessDetails() || IsMarkedForRemoval()) return false;
  // A pooled worker that took another job is another process: this row goes, and the next scan
  // of the tasks makes a fresh one (its figures are not the last job's).
  uLONG stamp = 0;
  if (fTask && IQzMonitorSources::Get().GetWorkerSpareStamp(fTask, stamp)) {
    if (!fHasSpareStamp) {
      fHasSpareStamp = true;
      fSpareStamp = stamp;
    } else if (stamp != fSpareStamp) {
      Remove();
      if (auto* list = static_cast<VObjectsArrayController_Processes*>(GetList())) list->SetTaskStamp(0);
      return false;
    }
  }
  return VObjectController::Update(elapsed, changed, version);
}

void VObjectController_Process::CheckRemoved() {
  if (IsMarkedForRemoval() || !fTask) return;
  bool gone = false;
  if (fLanguageProcess) {
    IQzMonitorSources::ProcessInfo info;
    gone = !IQzMonitorSources::Get().GetProcessInfo(fTask, info);
  } else {
    gone = fTask->GetState() >= TS_DYING;
  }
  if (gone) Remove();
}

VObjectsArrayController_Processes::VObjectsArrayController_Processes() = default;

VObjectsArrayController_Processes::~VObjectsArrayController_Processes() {
  if (fSQLMaster) fSQLMaster->Release();
}

bool VObjectsArrayController_Processes::Update(uLONG elapsed, VValueList& changed, sLONG8 version) {
  if (fRemote) return VObjectsArrayController::Update(elapsed, changed, version);
  VTaskMgr* tasks = VTaskMgr::Get();
  fTaskCount = tasks->GetTaskCount() - 1;
  if (!ListsCollectProcessDetails()) return false;
  bool added = false;
  sLONG stamp = tasks->GetStamp();
  if (stamp != fTaskStamp) {
    StCriticalSectionLocker lock(GetLock());
    std::vector<VRefPtr<VTask>> all;
    tasks->GetTasks(all);
    std::vector<sLONG> seen;
    VTask* mainTask = VTask::GetMain();
    for (const VRefPtr<VTask>& task : all) {
      if (task.Get() == mainTask || task->GetState() >= TS_DYING) continue;
      seen.push_back(task->GetID());
      if (std::find(fKnownTasks.begin(), fKnownTasks.end(), task->GetID()) != fKnownTasks.end()) continue;
      auto* row = new VObjectController_Process(task.Get());
      AddObject(row, version);
      row->Release();
      added = true;
    }
    fKnownTasks.swap(seen);
    fTaskStamp = stamp;
  }
  return VObjectsArrayController::Update(elapsed, changed, version) || added;
}

void VObjectsArrayController_Processes::ObjectRemoved(VObjectController* row) {
  if (fRemote) return;
  auto* process = static_cast<VObjectController_Process*>(row);
  if (!process->GetTask()) return;
  StCriticalSectionLocker lock(GetLock());
  fKnownTasks.erase(std::remove(fKnownTasks.begin(), fKnownTasks.end(), process->GetTask()->GetID()), fKnownTasks.end());
}

VObjectController_Process* VObjectsArrayController_Processes::FindProcessObject(const VTask* task) const {
  std::vector<VObjectController*> rows;
  GetObjects(rows);
  VObjectController_Process* found = nullptr;
  for (VObjectController* row : rows) {
    auto* process = static_cast<VObjectController_Process*>(row);
    if (!found && process->GetTask() == task && !process->IsMarkedForRemoval()) found = process;
    row->Release();
  }
  return found;
}

void VObjectsArrayController_Processes::SetMergeMode(bool merge) {
  StCriticalSectionLocker lock(GetLock());
  RefreshMasters(false);
  fMergeMode = merge;
  std::vector<VObjectController*> rows;
  GetObjects(rows);
  for (VObjectController* row : rows) {
    row->SyncMergedDisplay();
    row->Release();
  }
}

void VObjectsArrayController_Processes::SetSQLMaster(VObjectController_Process* row, bool regroup) {
  if (row == fSQLMaster) return;
  if (row) row->Retain();
  if (!regroup) {
    if (fSQLMaster) fSQLMaster->Release();
    fSQLMaster = row;
    return;
  }
  StCriticalSectionLocker lock(GetLock());
  if (fSQLMaster) {
    std::vector<VObjectController*> members;
    GetGroup(fSQLMaster, members, true);
    for (VObjectController* member : members) static_cast<VObjectController_Process*>(member)->Detach(false);
    RemoveMaster(fSQLMaster);
    fSQLMaster->Release();
  }
  fSQLMaster = row;
  if (!row) return;
  std::vector<VObjectController*> rows;
  GetObjects(rows);
  for (VObjectController* other : rows) {
    auto* process = static_cast<VObjectController_Process*>(other);
    if (process->IsSQLProcess() && !process->IsMarkedForRemoval()) {
      process->SetMaster(row, false);
      process->LinkValuesTo(row);
    }
    other->Release();
  }
}

// --- Console ---

VObjectController_Console::VObjectController_Console() : VObjectController(VString("Console")) {}

VObjectController_Console::VObjectController_Console(const VTime& stamp, sLONG source, const VString& message)
    : VObjectController(VString("Console")) {
  static const char* const kConsoleValueNames[] = {"Stamp", "Source_L", "Message"};
  for (sLONG kind = 80; kind <= 82; ++kind) {
    VValueController* value = new VValueController_ConsoleProxy(VString(kConsoleValueNames[kind - 80]), kind, stamp, source, message);
    AddValue(value);
    value->Release();
  }
}

VObjectsArrayController_Console::VObjectsArrayController_Console() = default;

VObjectController* NewObjectController(sLONG kind) {
  switch (kind) {
    case 0: return new VObjectController_User();
    case 1: return new VObjectController_Process();
    case 2: return new VObjectController_Console();
    default: return nullptr;
  }
}
