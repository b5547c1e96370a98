#pragma once
// The three lists of rows of the monitor: connected users, processes, console entries.
#include "platform/fundus/VUUID.h"
#include "server/monitor/data/VMonitorValues.h"
#include "server/monitor/data/VObjectController.h"

namespace nexa {
class VTask;
}

// The sources of the server's own console lines.
constexpr nexa::sLONG kMonitorConsoleSessions = 1;  // users connecting and leaving
constexpr nexa::sLONG kMonitorConsoleServer = 2;    // the server starting and stopping

class VObjectController_User : public VObjectController {
 public:
  VObjectController_User();
  explicit VObjectController_User(const nexa::VUUID& user);
  bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version) override;
  void CheckRemoved() override;
  nexa::sLONG GetObjectKind() const override { return 0; }
  nexa::sLONG GetValueCount() const override { return 9; }
  const nexa::VUUID& GetUser() const { return fUser; }
  bool HasUser(const nexa::VUUID& user) const { return !fUser.IsNull() && fUser == user; }
  void AddProcessorTime(nexa::sLONG amount);
  void AddActivity(nexa::Real amount);

 protected:
  ~VObjectController_User() override;

 private:
  nexa::VUUID fUser;
  VValueController* fProcessorTime = nullptr;  // retained
  VValueController* fActivity = nullptr;       // retained
};

class VObjectsArrayController_Users : public VObjectsArrayController {
 public:
  VObjectsArrayController_Users();
  nexa::sLONG GetListIndex() const override { return 0; }
  bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version) override;
  // Retained, or null.
  VObjectController_User* FindUserObject(const nexa::VUUID& user) const;

 private:
  nexa::sLONG fLastUserID = 0;
  nexa::sLONG fLastRemovalCount = 0;
};

class VObjectController_Process : public VObjectController {
 public:
  VObjectController_Process();
  explicit VObjectController_Process(nexa::VTask* task);
  bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version) override;
  void CheckRemoved() override;
  nexa::sLONG GetObjectKind() const override { return 1; }
  nexa::sLONG GetValueCount() const override { return 8; }
  nexa::VTask* GetTask() const { return fTask; }
  nexa::sLONG GetProcessType() const;
  bool IsUserProcess() const;
  bool IsSystemProcess() const;
  bool IsSpareProcess() const { return GetProcessType() == 9; }
  bool IsSQLProcess() const;
  void LinkToUser(bool unlinkOnly);
  void UnlinkFromUser();
  void MakeSpare();
  void LeaveSpare();
  // Joins the group its type belongs to, once: every SQL process joins the list's SQL master.
  void Group();
  // The state, processor time and activity of both rows add up in the master's processor time.
  void LinkValuesTo(VObjectController_Process* master);
  // Leaves its group, unlinks its values and, with stop, stops gathering them; then it goes.
  void Detach(bool stop);
  void Remove();
  VObjectController_User* GetUserObject() const { return fUser; }
  VValueController* GetValueOfKind(nexa::sLONG kind) const;

 protected:
  ~VObjectController_Process() override;
  void RegisterValue(VValueController* value) override;

 private:
  VValueController* fValues[8] = {};  // kinds 19 to 26, retained
  nexa::VTask* fTask = nullptr;       // retained
  bool fLanguageProcess = false;
  VObjectController_User* fUser = nullptr;  // retained
  bool fGrouped = false;
  bool fHasSpareStamp = false;
  nexa::uLONG fSpareStamp = 0;
};

class VObjectsArrayController_Processes : public VObjectsArrayController {
 public:
  VObjectsArrayController_Processes();
  nexa::sLONG GetListIndex() const override { return 1; }
  bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version) override;
  void ObjectRemoved(VObjectController* row) override;
  VObjectController_Process* FindProcessObject(const nexa::VTask* task) const;  // not retained
  void SetMergeMode(bool merge);
  // The row that heads the merged SQL processes; with regroup, every SQL process joins it.
  void SetSQLMaster(VObjectController_Process* row, bool regroup);
  VObjectController_Process* GetSQLMaster() const { return fSQLMaster; }  // not retained
  void SetTaskStamp(nexa::sLONG stamp) { fTaskStamp = stamp; }
  nexa::sLONG GetTaskCount() const { return fTaskCount; }
  void SetTaskCounters(nexa::sLONG stamp, nexa::sLONG count) {
    fTaskStamp = stamp;
    fTaskCount = count;
  }
  nexa::sLONG GetTaskStamp() const { return fTaskStamp; }
  nexa::sLONG GetCurrentProcessID() const { return fCurrentProcessId; }
  void SetCurrentProcessID(nexa::sLONG id) { fCurrentProcessId = id; }
  // The remote window's processes list: no scan, only what the stream brings.
  void SetRemote(bool remote) { fRemote = remote; }

 protected:
  ~VObjectsArrayController_Processes() override;

 private:
  std::vector<nexa::sLONG> fKnownTasks;
  VObjectController_Process* fSQLMaster = nullptr;  // retained: it may outlive its place in the list
  nexa::sLONG fTaskStamp = 0;
  nexa::sLONG fTaskCount = 0;
  nexa::sLONG fCurrentProcessId = 0;
  bool fRemote = false;
};

class VObjectController_Console : public VObjectController {
 public:
  VObjectController_Console();
  VObjectController_Console(const nexa::VTime& stamp, nexa::sLONG source, const nexa::VString& message);
  nexa::sLONG GetObjectKind() const override { return 2; }
  nexa::sLONG GetValueCount() const override { return 3; }
};

class VObjectsArrayController_Console : public VObjectsArrayController {
 public:
  VObjectsArrayController_Console();
  nexa::sLONG GetListIndex() const override { return 2; }
  // Entries are never polled: they are what they were made with.
  bool Update(nexa::uLONG, VValueList&, nexa::sLONG8) override { return false; }
};
