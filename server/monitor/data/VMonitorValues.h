#pragma once
// The concrete figures of the monitor: the machine, the services, maintenance, and the values of
// the user, process and console rows, with the progress indicator.
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus_ipc/VSignal.h"
#include "server/monitor/data/VValueController.h"

namespace nexa {
class VTask;
}

// Shared by the figures: an unset text shows "-", durations are served in whole seconds.
class VValueController_Kinded : public VValueController {
 public:
  nexa::sLONG GetKind() const override { return fKind; }

 protected:
  VValueController_Kinded(nexa::sLONG kind) : fKind(kind) {}
  VValueController_Kinded(const nexa::VString& name, nexa::sLONG kind) : VValueController(name), fKind(kind) {}
  // The duration rule of uptimes: counted every second, every minute once past a second.
  void ApplyDurationRule(const nexa::VDuration& duration);
  nexa::sLONG fKind;
};

class VValueController_LocalTime : public VValueController {
 public:
  VValueController_LocalTime();
  explicit VValueController_LocalTime(const nexa::VString& name);
  nexa::sLONG GetKind() const override { return 0; }
  nexa::sLONG GetValueType() const override { return 0; }
  nexa::VString& GetString(nexa::VString& out) const override;
  nexa::sLONG GetLong() const override { return nexa::sLONG(fTime.GetMilliseconds()); }
  void GetTime(nexa::VTime& out) const override { out = fTime; }
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  nexa::VTime fTime;
};

class VValueController_MachineInfoProxy : public VValueController_Kinded {
 public:
  explicit VValueController_MachineInfoProxy(nexa::sLONG kind);
  VValueController_MachineInfoProxy(const nexa::VString& name, nexa::sLONG kind);
  nexa::sLONG GetValueType() const override;
  nexa::VString& GetString(nexa::VString& out) const override;
  nexa::sLONG GetLong() const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  nexa::VString fHostName, fSystem, fProcessor;
  std::vector<nexa::VString> fAddresses;
  bool fRight = false;
};

class VValueController_HardDrive : public VValueController {
 public:
  VValueController_HardDrive();
  explicit VValueController_HardDrive(const nexa::VString& name);
  nexa::sLONG GetKind() const override { return 14; }
  nexa::sLONG GetValueType() const override { return 7; }
  void GetReals(std::vector<nexa::Real>& out) const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues() { SetUpdateInterval(10000); }

 private:
  nexa::sLONG8 fDataSize = 0, fOtherUsed = 0, fFree = 0;
};

class VValueController_Memory : public VValueController_Kinded {
 public:
  explicit VValueController_Memory(nexa::sLONG kind);
  VValueController_Memory(const nexa::VString& name, nexa::sLONG kind);
  nexa::sLONG GetValueType() const override;
  nexa::Real GetReal() const override { return fKind == 16 ? nexa::Real(fVirtualUsed) : -1.0; }
  void GetReals(std::vector<nexa::Real>& out) const override;
  nexa::Real GetMax() const override;
  void GetUnit(nexa::VString& out) const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  nexa::sLONG8 PhysicalSize() const;
  bool fAllowed = false;
  nexa::sLONG8 fApplication = 0, fOtherUsed = 0, fFree = 0;
  mutable nexa::sLONG8 fPhysical = 0;
  mutable nexa::sLONG fSampleCounter = 0;
  nexa::sLONG8 fVirtualUsed = 0, fVirtualCeiling = -1;
};

class VValueController_Processors : public VValueController {
 public:
  VValueController_Processors();
  explicit VValueController_Processors(const nexa::VString& name);
  nexa::sLONG GetKind() const override { return 17; }
  nexa::sLONG GetValueType() const override { return 7; }
  void GetReals(std::vector<nexa::Real>& out) const override { out = {fApplication, fOther}; }
  nexa::Real GetMax() const override { return 100.0; }
  void GetUnit(nexa::VString& out) const override { out = "%"; }
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues() { SetUpdateInterval(1000); }

 private:
  nexa::Real fApplication = 0, fOther = 0;
  bool fAllowed = false;
};

class VValueController_Network : public VValueController {
 public:
  VValueController_Network();
  explicit VValueController_Network(const nexa::VString& name);
  nexa::sLONG GetKind() const override { return 18; }
  nexa::sLONG GetValueType() const override { return 7; }
  void GetReals(std::vector<nexa::Real>& out) const override { out = {fIn, fOut}; }
  void GetUnit(nexa::VString& out) const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues() { SetUpdateInterval(1000); }

 private:
  nexa::Real fIn = 0, fOut = 0;
  bool fAllowed = false;
};

class VValueController_DatabaseInfoProxy : public VValueController_Kinded {
 public:
  explicit VValueController_DatabaseInfoProxy(nexa::sLONG kind);
  VValueController_DatabaseInfoProxy(const nexa::VString& name, nexa::sLONG kind);
  QZ_MONITOR_TEXT_FIGURE_OVERRIDES;
  void GetReals(std::vector<nexa::Real>& out) const override;
  nexa::Real GetMax() const override { return fKind == 52 ? fCacheSize : -1.0; }
  void GetUnit(nexa::VString& out) const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  nexa::VString fStructure, fData, fLog;
  nexa::VTime fStart;
  nexa::VDuration fUptime;
  std::vector<nexa::VString> fAddresses;
  nexa::sLONG fPort = 0;
  bool fSecure = false, fState = true, fPublished = true;
  nexa::VString fVersion;
  nexa::Real fCacheUsed = 0, fCacheSize = 0;
  bool fCompiled = false;
};

// The figures of a service (the SQL server, the web server): whether it runs and since when,
// whether it starts with the program, the addresses it listens on.
class VValueController_ServiceProxy : public VValueController_Kinded {
 public:
  // The service's started and stopped signals: the counted figures are gathered every second
  // while it runs, the others when told.
  void SetRunning(bool running);

 protected:
  using VValueController_Kinded::VValueController_Kinded;
  virtual bool IsCountedKind() const = 0;

  bool fRunning = false;
  nexa::VTime fStart;
  nexa::VDuration fUptime;
  bool fLaunchAtStart = false;
  std::vector<nexa::VString> fAddresses;
};

class VValueController_SQLInfoProxy : public VValueController_ServiceProxy {
 public:
  explicit VValueController_SQLInfoProxy(nexa::sLONG kind);
  VValueController_SQLInfoProxy(const nexa::VString& name, nexa::sLONG kind);
  QZ_MONITOR_TEXT_FIGURE_OVERRIDES;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 protected:
  bool IsCountedKind() const override { return fKind == 55 || fKind == 56; }

 private:
  nexa::sLONG fPort = 0;
  bool fSecure = false;
  nexa::sLONG fConnections = 0;
};

class VValueController_WebServerProxy : public VValueController_ServiceProxy {
 public:
  explicit VValueController_WebServerProxy(nexa::sLONG kind);
  VValueController_WebServerProxy(const nexa::VString& name, nexa::sLONG kind);
  QZ_MONITOR_TEXT_FIGURE_OVERRIDES;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 protected:
  bool IsCountedKind() const override { return fKind == 64 || (fKind >= 67 && fKind <= 70); }

 private:
  nexa::sLONG fHTTPPort = 0, fHTTPSPort = 0;
  bool fHTTPS = false;
  nexa::sLONG fHits = 0, fWebServicesHits = 0, fProcessesNow = 0, fProcessesMost = 0, fPages = 0, fPercent = 0;
  nexa::VString fLogFile = nexa::VString("-");
  nexa::VString fLogFormat;
  bool fNextLogBackupFlag = false;
  nexa::VTime fNextLogBackup;
};

class VValueController_WebServicesServerProxy : public VValueController_Kinded {
 public:
  explicit VValueController_WebServicesServerProxy(nexa::sLONG kind = 79);
  VValueController_WebServicesServerProxy(const nexa::VString& name, nexa::sLONG kind);
  nexa::sLONG GetValueType() const override { return fKind == 79 ? 2 : -1; }
  nexa::sLONG GetLong() const override { return fPublished ? 1 : 0; }
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues() { SetUpdateInterval(-1); }

 private:
  bool fRunning = false, fPublished = false;
};

class VValueController_MaintenanceInfoProxy : public VValueController_Kinded {
 public:
  explicit VValueController_MaintenanceInfoProxy(nexa::sLONG kind);
  VValueController_MaintenanceInfoProxy(const nexa::VString& name, nexa::sLONG kind);
  nexa::sLONG GetValueType() const override;
  nexa::sLONG GetLong() const override;
  nexa::Real GetReal() const override;
  void GetTime(nexa::VTime& out) const override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  void ForceSource();
  nexa::VTime fLastVerification;
  nexa::sLONG fLastVerificationStatus = 0;
  nexa::VTime fLastCompaction;
  nexa::sLONG fLastCompactionStatus = 0;
  nexa::VDuration fUptime;
  nexa::VTime fLastBackup;
  nexa::sLONG fLastBackupStatus = 0;
  nexa::VTime fNextBackup;
  nexa::Real fNeededSpace = 0, fAvailableSpace = 0;
  bool fRequestLogRunning = false;
  nexa::VDuration fRequestLogUptime;
  nexa::sLONG fRequestLogStatus = -1;
};

class VValueController_UserProxy : public VValueController_Kinded {
 public:
  explicit VValueController_UserProxy(nexa::sLONG kind);
  VValueController_UserProxy(const nexa::VString& name, nexa::sLONG kind, const nexa::VUUID& user);
  nexa::sLONG GetValueType() const override;
  nexa::VString& GetString(nexa::VString& out) const override;
  nexa::sLONG GetLong() const override;
  nexa::Real GetReal() const override { return fKind == 37 ? fActivity : -1.0; }
  void GetTime(nexa::VTime& out) const override;
  void AddLong(nexa::sLONG amount) override;
  void AddReal(nexa::Real amount) override;
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();

 private:
  nexa::VUUID fUser;  // null in a remote window
  nexa::VString fName, fMachineName, fSessionName, fIP;
  bool fLoginKnown = false;
  nexa::VTime fLogin;
  nexa::sLONG fProcessorTime = 0;
  nexa::Real fActivity = -1.0;
  nexa::sLONG fProcessorTimeReported = -1;
  nexa::Real fActivityReported = 0;
  nexa::sLONG fMachineType = 0;
};

class VValueController_ProcessProxy : public VValueController_Kinded {
 public:
  explicit VValueController_ProcessProxy(nexa::sLONG kind);
  VValueController_ProcessProxy(const nexa::VString& name, nexa::sLONG kind, nexa::VTask* task);
  nexa::sLONG GetValueType() const override;
  nexa::VString& GetString(nexa::VString& out) const override;
  nexa::sLONG GetLong() const override;
  nexa::Real GetReal() const override;
  nexa::Real GetMax() const override { return fKind == 24 ? 100.0 : -1.0; }
  void GetUnit(nexa::VString& out) const override;
  void Reset() override { InitValues(); }
  QZ_MONITOR_VALUE_OVERRIDES;
  void InitValues();
  void SetSpare(bool on);
  nexa::sLONG GetProcessType() const { return fProcessType; }
  // The group figures, kept by the value that heads its group.
  nexa::sLONG GetGroupProcessorTime() const;
  nexa::Real GetGroupActivity() const;
  nexa::sLONG GetGroupState() const;
  void SetLinkedToUser(bool linked) { fLinkedToUser = linked; }
  nexa::sLONG GetIncrease() const { return fProcessorTimeIncrease; }

  // The type of a task (one of the process types of the window).
  static nexa::sLONG ClassifyTask(const nexa::VTask* task);

 protected:
  ~VValueController_ProcessProxy() override;

 private:
  const VValueController_ProcessProxy* GroupHead() const;
  void PushToGroup();
  bool IsMergedHead() const;
  class VObjectController_Process* ProcessOwner() const;

  nexa::VTask* fTask = nullptr;  // retained
  bool fHasRecord = false;
  nexa::uBYTE fSpareState = 0;
  nexa::sLONG fState = -101;
  nexa::sLONG fNumber = 0;
  nexa::VString fName;
  nexa::sLONG fProcessorTime = 0;
  nexa::sLONG fProcessorTimeIncrease = 0;
  nexa::Real fActivity = 0;
  nexa::Real fActivityIncrease = 0;
  nexa::sLONG fLastReport = 0;
  nexa::sLONG fLastTicks = 0;
  nexa::Real fLastSeconds = 0;
  nexa::VTime fLastSample;
  nexa::VString fSessionName = nexa::VString("-");
  nexa::VString fSessionText = nexa::VString("-");
  nexa::VString fClientType = nexa::VString("-");
  nexa::sLONG fProcessType = -1;
  bool fFirstGathered = false;
  bool fLinkedToUser = false;
  nexa::sLONG fGroupProcessorTime = 0;
  nexa::Real fGroupActivity = 0;
  nexa::sLONG fGroupState = -1234;
};

class VValueController_ConsoleProxy : public VValueController_Kinded {
 public:
  explicit VValueController_ConsoleProxy(nexa::sLONG kind);
  VValueController_ConsoleProxy(const nexa::VString& name, nexa::sLONG kind, const nexa::VTime& stamp,
                                nexa::sLONG source, const nexa::VString& message);
  nexa::sLONG GetValueType() const override;
  nexa::VString& GetString(nexa::VString& out) const override;
  nexa::sLONG GetLong() const override { return fKind == 81 ? fSource : -1; }
  void GetTime(nexa::VTime& out) const override { out = fStamp; }
  nexa::VError ReadValues(nexa::VStream* stream) override;
  nexa::VError WriteValues(nexa::VStream* stream) const override;
  bool Compute(nexa::uLONG) override { return true; }
  void InitValues();

 private:
  nexa::VTime fStamp;
  nexa::sLONG fSource = -1;
  nexa::VString fMessage;
};

// The progress of a long server operation; each new state starts, advances or ends it.
class VValueController_ProgressIndicator : public VValueController {
 public:
  VValueController_ProgressIndicator();
  nexa::sLONG GetKind() const override { return 1; }
  nexa::sLONG GetValueType() const override { return 0; }
  nexa::VString& GetString(nexa::VString& out) const override {
    out = fTitle;
    return out;
  }
  nexa::Real GetReal() const override { return fProgress; }
  nexa::VError ReadValues(nexa::VStream* stream) override;
  nexa::VError WriteValues(nexa::VStream* stream) const override;
  bool Compute(nexa::uLONG) override { return true; }
  void SetProgressID(nexa::sLONG id) { fProgressId = id; }
  nexa::sLONG GetProgressID() const { return fProgressId; }
  void InitValues() { SetUpdateInterval(-1); }
  void SetTitle(const nexa::VString& title) { fTitle = title; }
  void SetProgress(nexa::Real progress);

  // Who hears the progress: started (id, title), progress (id, fraction, title), ended (id).
  nexa::VSignalT_2<nexa::sLONG, nexa::VString>& GetStartedSignal() { return fStarted; }
  nexa::VSignalT_3<nexa::sLONG, nexa::Real, nexa::VString>& GetProgressSignal() { return fAdvanced; }
  nexa::VSignalT_1<nexa::sLONG>& GetEndedSignal() { return fEnded; }

 private:
  nexa::VString fTitle;
  nexa::Real fProgress = -2.0;
  nexa::sLONG fProgressId = 0;
  nexa::VSignalT_2<nexa::sLONG, nexa::VString> fStarted{nexa::kSignalPostToReceivers};
  nexa::VSignalT_3<nexa::sLONG, nexa::Real, nexa::VString> fAdvanced{nexa::kSignalPostToReceivers};
  nexa::VSignalT_1<nexa::sLONG> fEnded{nexa::kSignalPostToReceivers};
};
