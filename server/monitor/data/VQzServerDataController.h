#pragma once
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/fundus/VCriticalSection.h"
#include "server/monitor/data/VObjectController.h"

class VObjectsArrayController_Users;
class VObjectsArrayController_Processes;
class VObjectsArrayController_Console;
class VValueController_ProgressIndicator;

// All the figures of the monitor with the 64-bit data version that every sample which changed
// something raises; on a client, the copy that the replies of request 84 keep up to date.
class VQzServerDataController : public nexa::VRefCountable {
 public:
  // remote: a client's copy, whose figures come from the server's first reply.
  explicit VQzServerDataController(bool remote = false);

  bool Start();
  bool Stop();
  bool IsStarted() const { return fStarted; }
  bool IsRemote() const { return fRemote; }
  void RegisterValue(VValueController* value, nexa::sLONG8 version);
  void RegisterList(VObjectsArrayController* list);

  void Sample();
  nexa::sLONG8 GetValueChangesSince(nexa::sLONG8 version, VValueList& out);
  void CollectChangedValueIDs(nexa::sLONG8 version, std::vector<nexa::sLONG>& valueIds, std::vector<nexa::sLONG>* rowIds);
  void GetObjectChangesSince(nexa::sLONG8 version, std::map<nexa::sLONG, nexa::sLONG8>& added,
                             std::map<nexa::sLONG, nexa::sLONG8>& removed);
  void GetRemovedNames(std::vector<nexa::VString>& out, nexa::sLONG rowId);
  static void ReleaseValueList(VValueList& values);
  VValueController* FindValue(nexa::sLONG id);          // retained
  VValueController* FindValueByKind(nexa::sLONG kind);  // retained
  VObjectController* FindObject(nexa::sLONG id);        // retained
  VObjectsArrayController* FindList(nexa::sLONG id);    // retained
  void InvalidateAll();
  void InvalidateKind(nexa::sLONG kind);
  void InvalidateKinds(std::initializer_list<nexa::sLONG> kinds);
  void RefreshRows(bool force);
  nexa::sLONG CountValues() const;
  void Purge();
  nexa::VError WriteChanges(nexa::VStream* stream, nexa::sLONG8 version, nexa::uLONG since);
  nexa::VError ReadChanges(nexa::VStream* stream);

  nexa::sLONG8 GetDataVersion() const { return fDataVersion; }
  nexa::uLONG GetLastChangeTime() const { return fLastChangeTime; }
  void SetPurgeVersion(nexa::sLONG8 version) { fPurgeVersion = version; }
  nexa::sLONG8 GetPurgeVersion() const { return fPurgeVersion; }
  nexa::sLONG8 GetLastPurgeVersion() const { return fLastPurgeVersion; }
  // The version up to which the local window has read (the viewers' oldest once purged).
  void SetReadVersion(nexa::sLONG8 version) { fReadVersion = version; }
  nexa::sLONG8 GetReadVersion() const { return fReadVersion; }
  // Whether the next reply must be a snapshot: a reply this copy could not place resets it.
  void ResetVersion() { fDataVersion = 0; }

  // Who wants per-user and per-process figures: turning one off keeps it on 10 s more.
  void SetUserDetails(bool on);
  void SetProcessDetails(bool on);
  bool IsCollectingUserDetails();
  bool IsCollectingProcessDetails();

  const std::vector<VValueController*>& GetValues() const { return fValues; }
  const std::multimap<nexa::sLONG8, nexa::sLONG>& GetVersionIndex() const { return fVersionIndex; }
  const std::map<nexa::sLONG, nexa::sLONG8>& GetLastVersions() const { return fLastVersions; }
  const std::vector<VObjectsArrayController*>& GetLists() const { return fLists; }
  VObjectsArrayController_Users* GetUsersList() const { return fUsers; }
  VObjectsArrayController_Processes* GetProcessesList() const { return fProcesses; }
  VObjectsArrayController_Console* GetConsoleList() const { return fConsole; }
  VValueController_ProgressIndicator* GetProgressIndicator() const { return fProgress; }
  nexa::VCriticalSection& GetLock() { return fLock; }

  // The controller whose sample runs on this thread (what a figure invalidates), else the one
  // of the local monitor.
  static VQzServerDataController* GetSampling();
  static void SetLocalController(VQzServerDataController* controller);

 protected:
  ~VQzServerDataController() override;

 private:
  void IndexValue(nexa::sLONG id, nexa::sLONG8 version);
  bool ReadSnapshot(nexa::VStream* stream);
  bool ReadDelta(nexa::VStream* stream);
  void ClearValues();
  bool DetailsCollected(bool& flag, nexa::uLONG& deadline);
  void SetDetails(bool& flag, nexa::uLONG& deadline, bool on);

  bool fRemote;
  bool fStarted = false;
  std::vector<VValueController*> fValues;        // retained
  std::vector<VObjectsArrayController*> fLists;  // retained
  std::map<nexa::sLONG, VValueController*> fValuesById;
  std::map<nexa::sLONG, VObjectsArrayController*> fListsById;
  std::multimap<nexa::sLONG8, nexa::sLONG> fVersionIndex;
  std::map<nexa::sLONG, nexa::sLONG8> fLastVersions;
  nexa::uLONG fStartTime = 0;
  nexa::uLONG fLastChangeTime = 0;
  nexa::sLONG8 fDataVersion = 0;
  nexa::sLONG8 fPurgeVersion = 0;
  nexa::sLONG8 fLastPurgeVersion = 0;
  nexa::sLONG8 fReadVersion = 0;
  bool fUserDetails = false;
  nexa::uLONG fUserDetailsDeadline = 0;
  bool fProcessDetails = false;
  nexa::uLONG fProcessDetailsDeadline = 0;
  bool fChanges = false;
  nexa::VCriticalSection fLock;
  VValueController_ProgressIndicator* fProgress = nullptr;  // in fValues
  VObjectsArrayController_Users* fUsers = nullptr;          // retained
  VObjectsArrayController_Processes* fProcesses = nullptr;  // retained
  VObjectsArrayController_Console* fConsole = nullptr;      // retained
};

// The data version a reply carries while the application quits (nothing follows it).
constexpr nexa::sLONG8 kMonitorQuittingVersion = 0x7FFFFFFFFFFFFFFF;
// Whether the application is quitting: its replies then carry only the quitting version.
using MonitorQuitQuery = bool (*)();
void SetMonitorQuitQuery(MonitorQuitQuery query);
bool IsMonitorApplicationQuitting();
