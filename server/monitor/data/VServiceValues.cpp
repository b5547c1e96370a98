// The figures of the served application's services and of its maintenance.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VSystem.h"
#include "runtime/ProgramVersion.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/QzMonitorValueStreams.h"
#include "server/monitor/data/VMonitorValues.h"

using namespace nexa;

namespace {

// The SQL figures end with this text, which a reader takes and drops.
const char* const kSQLValuesTrailer = "Detrompeur";

VDuration ServiceUptime(const VTime& start) {
  VTime now;
  VTime::Now(now);
  return now - start;
}

// The program's version as a number, one byte a part of "major.minor.patch", highest first.
uLONG ServiceVersionNumber() {
  uLONG version = 0;
  int shift = 24;
  std::string text = GetProgramVersionText();
  size_t at = 0;
  while (shift >= 8 && at <= text.size()) {
    size_t end = text.find('.', at);
    if (end == std::string::npos) end = text.size();
    version |= uLONG(std::strtoul(text.substr(at, end - at).c_str(), nullptr, 10) & 0xFF) << shift;
    shift -= 8;
    at = end + 1;
  }
  return version;
}

VString ServiceVersionText() {
  char digits[9];
  uLONG version = ServiceVersionNumber();
  snprintf(digits, sizeof digits, "%02X%02X%02X%02X", unsigned(version >> 24) & 0xFF, unsigned(version >> 16) & 0xFF,
           unsigned(version >> 8) & 0xFF, unsigned(version) & 0xFF);
  VString text(digits);
  text += VString(" build ");
  text.AppendLong(0);  // no change-list number in this build
  return text;
}

}  // namespace

// --- The application server (38 to 47, 50 to 52) ---

VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(sLONG kind) : VValueController_Kinded(kind) {
  InitValues();
}
VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(const VString& name, sLONG kind)
    : VValueController_Kinded(name, kind) {
  InitValues();
}

void VValueController_DatabaseInfoProxy::InitValues() {
  fStructure = fData = fLog = VString("-");
  fPort = 0;
  fSecure = false;
  fState = fPublished = true;
  switch (fKind) {
    case 40: case 42: case 47: SetUpdateInterval(1000); break;
    case 52:
      ClearHistory();
      ResetHistory(true);
      break;
    default: SetUpdateInterval(-1); break;
  }
}

sLONG VValueController_DatabaseInfoProxy::GetValueType() const {
  switch (fKind) {
    case 38: case 39: case 40: case 43: case 50: return 0;
    case 41: return 5;
    case 42: case 44: case 45: case 46: case 47: case 51: return 2;
    case 52: return 7;
    default: return -1;
  }
}

VString& VValueController_DatabaseInfoProxy::GetString(VString& out) const {
  switch (fKind) {
    case 38: out = fStructure; break;
    case 39: out = fData; break;
    case 40: out = fLog; break;
    case 43: out = MonitorJoinAddresses(fAddresses); break;
    case 50: out = fVersion; break;
    default: break;
  }
  return out;
}

sLONG VValueController_DatabaseInfoProxy::GetLong() const {
  switch (fKind) {
    case 42: return sLONG(fUptime.ConvertToSeconds());
    case 44: return fPort;
    case 45: return fSecure;
    case 46: return fState;
    case 47: return fPublished;
    case 51: return fCompiled;
    default: return -1;
  }
}

void VValueController_DatabaseInfoProxy::GetTime(VTime& out) const {
  if (fKind == 41) out = fStart;
}

void VValueController_DatabaseInfoProxy::GetReals(std::vector<Real>& out) const {
  if (fKind != 52) return;
  out.push_back(fCacheUsed);
  out.push_back(fCacheSize);
}

void VValueController_DatabaseInfoProxy::GetUnit(VString& out) const { out = "B"; }

bool VValueController_DatabaseInfoProxy::Compute(uLONG elapsed) {
  IQzMonitorSources& sources = IQzMonitorSources::Get();
  IQzMonitorSources::DatabaseInfo info;
  bool hasDatabase = sources.GetDatabaseInfo(info);
  switch (fKind) {
    case 38:
      if (!hasDatabase || info.structureName.IsEmpty()) return false;
      fStructure = info.structureName;
      return true;
    case 39:
      if (!hasDatabase || info.dataName.IsEmpty()) return false;
      fData = info.dataName;
      return true;
    case 40: {
      if (!hasDatabase || info.logName.IsEmpty()) return false;
      bool changed = info.logName != fLog;
      fLog = info.logName;
      return changed;
    }
    case 41:
      if (!hasDatabase) return false;
      fStart = info.startTime;
      return fStart.GetStamp() != 0;
    case 42:
      if (!hasDatabase) return false;
      fStart = info.startTime;
      if (fStart.GetStamp() == 0) {
        fUptime = VDuration();
        if (GetUpdateInterval() > 1000) SetUpdateInterval(1000);
      } else {
        fUptime = ServiceUptime(fStart);
        ApplyDurationRule(fUptime);
      }
      return true;
    case 43: fAddresses.clear(); VSystem::GetHostIPs(fAddresses); return true;
    case 44: fPort = sources.GetServerPort(); return true;
    case 45: fSecure = sources.IsClientServerSecured(); return true;
    case 46: fState = true; return true;
    case 47: fPublished = sources.IsServerApplication() && sources.IsPublished(); return true;
    case 50: fVersion = ServiceVersionText(); return true;
    case 51:
      if (!hasDatabase) return false;
      fCompiled = info.compiled;
      return true;
    case 52: {
      Real size = 0, used = 0;
      if (!sources.GetCacheMemory(size, used)) return false;
      if (IsHistoryEnabled()) AddHistoryPoint(elapsed, used, false, true);
      bool changed = IsHistoryEnabled() || size != fCacheSize || used != fCacheUsed;
      fCacheSize = size;
      fCacheUsed = used;
      return changed;
    }
    default: return false;
  }
}

VError VValueController_DatabaseInfoProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 38: return stream->PutValue(fStructure);
    case 39: return stream->PutValue(fData);
    case 40: return stream->PutValue(fLog);
    case 50: return stream->PutValue(fVersion);
    case 41: return stream->PutValue(fStart);
    case 42: return stream->PutValue(fUptime);
    case 43: return PutMonitorTexts(stream, fAddresses);
    case 44: return stream->PutLong(fPort);
    case 45: return stream->PutByte(fSecure);
    case 46: return stream->PutByte(fState);
    case 47: return stream->PutByte(fPublished);
    case 51: return stream->PutByte(fCompiled);
    case 52: stream->PutReal(fCacheUsed); return stream->PutReal(fCacheSize);
    default: return stream->GetLastError();
  }
}

VError VValueController_DatabaseInfoProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 38: return stream->GetValue(fStructure);
    case 39: return stream->GetValue(fData);
    case 40: return stream->GetValue(fLog);
    case 50: return stream->GetValue(fVersion);
    case 41: return stream->GetValue(fStart);
    case 42: return stream->GetValue(fUptime);
    case 43: return GetMonitorTexts(stream, fAddresses);
    case 44: fPort = stream->GetLong(); break;
    case 45: fSecure = stream->GetByte() > 0; break;
    case 46: fState = stream->GetByte() > 0; break;
    case 47: fPublished = stream->GetByte() > 0; break;
    case 51: fCompiled = stream->GetByte() > 0; break;
    case 52: fCacheUsed = stream->GetReal(); fCacheSize = stream->GetReal(); break;
    default: break;
  }
  return stream->GetLastError();
}

// --- The services ---

void VValueController_ServiceProxy::SetRunning(bool running) {
  fRunning = running;
  SetUpdateInterval(IsCountedKind() && running ? 1000 : -1);
  Invalidate(false);
}

// --- The SQL server (53 to 56, 58 to 61) ---

VValueController_SQLInfoProxy::VValueController_SQLInfoProxy(sLONG kind) : VValueController_ServiceProxy(kind) {
  InitValues();
}
VValueController_SQLInfoProxy::VValueController_SQLInfoProxy(const VString& name, sLONG kind)
    : VValueController_ServiceProxy(name, kind) {
  InitValues();
}

void VValueController_SQLInfoProxy::InitValues() {
  IQzMonitorSources::ServiceInfo info;
  IQzMonitorSources::Get().GetSQLServer(info);
  fRunning = info.exists && info.running;
  SetRunning(fRunning);
}

sLONG VValueController_SQLInfoProxy::GetValueType() const {
  switch (fKind) {
    case 53: case 55: case 56: case 58: case 60: case 61: return 2;
    case 54: return 5;
    case 59: return 0;
    default: return -1;
  }
}

VString& VValueController_SQLInfoProxy::GetString(VString& out) const {
  if (fKind == 59) out = MonitorJoinAddresses(fAddresses);
  return out;
}

sLONG VValueController_SQLInfoProxy::GetLong() const {
  switch (fKind) {
    case 53: return fRunning;
    case 55: return fRunning ? sLONG(fUptime.ConvertToSeconds()) : 0;
    case 56: return fConnections;
    case 58: return fLaunchAtStart;
    case 60: return fPort;
    case 61: return fSecure;
    default: return -1;
  }
}

void VValueController_SQLInfoProxy::GetTime(VTime& out) const {
  if (fKind == 54) out = fRunning ? fStart : VTime();
}

bool VValueController_SQLInfoProxy::Compute(uLONG) {
  IQzMonitorSources::ServiceInfo info;
  IQzMonitorSources::Get().GetSQLServer(info);
  switch (fKind) {
    case 53: return true;
    case 54:
      if (!info.exists) return false;
      fStart = info.startTime;
      return true;
    case 55:
      if (!info.exists) {
        fStart = VTime();
        fUptime = VDuration();
        return false;
      }
      fStart = info.startTime;
      if (fStart.GetStamp() == 0) return false;
      fUptime = ServiceUptime(fStart);
      ApplyDurationRule(fUptime);
      return true;
    case 56: {
      sLONG count = info.running ? info.connections : 0;
      bool changed = count != fConnections;
      fConnections = count;
      return changed;
    }
    case 58: if (info.exists) fLaunchAtStart = info.launchAtStart; return true;
    case 60: if (info.exists) fPort = info.port; return true;
    case 61: if (info.exists) fSecure = info.secure; return true;
    case 59:
      fAddresses.clear();
      if (info.exists) VSystem::GetHostIPs(fAddresses);
      return true;
    default: return false;
  }
}

VError VValueController_SQLInfoProxy::WriteValues(VStream* stream) const {
  stream->PutByte(fRunning);
  switch (fKind) {
    case 54: stream->PutValue(fStart); break;
    case 55: stream->PutValue(fUptime); break;
    case 56: stream->PutLong(fConnections); break;
    case 58: stream->PutByte(fLaunchAtStart); break;
    case 59: PutMonitorTexts(stream, fAddresses); break;
    case 60: stream->PutLong(fPort); break;
    case 61: stream->PutByte(fSecure); break;
    default: break;
  }
  return stream->PutValue(VString(kSQLValuesTrailer));
}

VError VValueController_SQLInfoProxy::ReadValues(VStream* stream) {
  fRunning = stream->GetByte() > 0;
  switch (fKind) {
    case 54: stream->GetValue(fStart); break;
    case 55: stream->GetValue(fUptime); break;
    case 56: fConnections = stream->GetLong(); break;
    case 58: fLaunchAtStart = stream->GetByte() > 0; break;
    case 59: if (VError err = GetMonitorTexts(stream, fAddresses); err != VE_OK) return err; break;
    case 60: fPort = stream->GetLong(); break;
    case 61: fSecure = stream->GetByte() > 0; break;
    default: break;
  }
  VString trailer;
  return stream->GetValue(trailer);
}

// --- The web server (62 to 64, 67 to 78) ---

VValueController_WebServerProxy::VValueController_WebServerProxy(sLONG kind) : VValueController_ServiceProxy(kind) {
  InitValues();
}
VValueController_WebServerProxy::VValueController_WebServerProxy(const VString& name, sLONG kind)
    : VValueController_ServiceProxy(name, kind) {
  InitValues();
}

void VValueController_WebServerProxy::InitValues() {
  IQzMonitorSources::ServiceInfo info;
  IQzMonitorSources::Get().GetWebServer(info);
  SetRunning(info.running);
}

sLONG VValueController_WebServerProxy::GetValueType() const {
  switch (fKind) {
    case 62: case 64: case 67: case 68: case 74: case 76: case 77: case 78: return 2;
    case 63: case 73: return 5;
    case 69: case 70: case 71: case 72: case 75: return 0;
    default: return -1;
  }
}

VString& VValueController_WebServerProxy::GetString(VString& out) const {
  switch (fKind) {
    case 69:
      if (!fRunning) {
        out = "-";
        break;
      }
      out.Clear();
      out.AppendLong(fProcessesNow);
      out += VString("/");
      out.AppendLong(fProcessesMost);
      break;
    case 70:
      if (!fRunning) {
        out = "-";
        break;
      }
      out.Clear();
      out.AppendLong(fPages);
      out += VString(" pages (");
      out.AppendLong(fPercent);
      out += VString("%)");
      break;
    case 71: out = fLogFile; break;
    case 72: out = fLogFormat; break;
    case 75: out = MonitorJoinAddresses(fAddresses); break;
    default: break;
  }
  return out;
}

sLONG VValueController_WebServerProxy::GetLong() const {
  switch (fKind) {
    case 62: return fRunning;
    case 64: return fRunning ? sLONG(fUptime.ConvertToSeconds()) : 0;
    case 67: return fHits;
    case 68: return fWebServicesHits;
    case 74: return fLaunchAtStart;
    case 76: return fHTTPPort;
    case 77: return fHTTPS;
    case 78: return fHTTPSPort;
    default: return -1;
  }
}

void VValueController_WebServerProxy::GetTime(VTime& out) const {
  if (fKind == 63) out = fRunning ? fStart : VTime();
  if (fKind == 73) out = fRunning ? fNextLogBackup : VTime();
}

bool VValueController_WebServerProxy::Compute(uLONG) {
  IQzMonitorSources::ServiceInfo info;
  IQzMonitorSources::Get().GetWebServer(info);
  switch (fKind) {
    case 62: return true;
    case 68: {
      bool changed = info.webServicesHits != fWebServicesHits;
      fWebServicesHits = info.webServicesHits;
      return changed;
    }
    case 63: fStart = fRunning ? info.startTime : VTime(); return true;
    case 64:
      fUptime = VDuration();
      if (fRunning && info.startTime.GetStamp() != 0) {
        fUptime = ServiceUptime(info.startTime);
        ApplyDurationRule(fUptime);
      }
      return true;
    case 67: {
      bool changed = info.hits != fHits;
      fHits = info.hits;
      return changed;
    }
    case 69: fProcessesNow = info.processesNow; fProcessesMost = info.processesMost; return true;
    case 70:
      if (info.exists) {
        fPages = info.cachedPages;
        fPercent = info.cachePercent;
      } else {
        fPages = -1;
        fPercent = 1;
      }
      return true;
    case 71: {
      VString file = info.logFile.IsEmpty() ? VString("-") : info.logFile;
      bool changed = file != fLogFile;
      fLogFile = file;
      return changed;
    }
    case 72: {
      static const char* const kFormats[] = {".CLF", ".DLF", ".ELF", ".WLF"};
      VString format(info.logFormat >= 1 && info.logFormat <= 4 ? kFormats[info.logFormat - 1] : "-");
      bool changed = format != fLogFormat;
      fLogFormat = format;
      return changed;
    }
    case 73: return false;
    case 74: fLaunchAtStart = info.launchAtStart; return true;
    case 76: fHTTPPort = info.port; return true;
    case 77: fHTTPS = info.secure; return true;
    case 78: fHTTPSPort = info.securePort; return true;
    case 75:
      fAddresses.clear();
      if (info.address.IsEmpty() || info.address == VString("0.0.0.0") || info.address == VString("::"))
        VSystem::GetHostIPs(fAddresses);
      else
        fAddresses.push_back(info.address);
      return true;
    default: return false;
  }
}

VError VValueController_WebServerProxy::WriteValues(VStream* stream) const {
  stream->PutByte(fRunning);
  switch (fKind) {
    case 63: return stream->PutValue(fStart);
    case 64: return stream->PutValue(fUptime);
    case 67: return stream->PutLong(fHits);
    case 68: return stream->PutLong(fWebServicesHits);
    case 69: stream->PutLong(fProcessesNow); return stream->PutLong(fProcessesMost);
    case 70: stream->PutLong(fPages); return stream->PutLong(fPercent);
    case 71: return stream->PutValue(fLogFile);
    case 72: return stream->PutValue(fLogFormat);
    case 73: stream->PutByte(fNextLogBackupFlag); return stream->PutValue(fNextLogBackup);
    case 74: return stream->PutByte(fLaunchAtStart);
    case 77: return stream->PutByte(fHTTPS);
    case 75: return PutMonitorTexts(stream, fAddresses);
    case 76: return stream->PutLong(fHTTPPort);
    case 78: return stream->PutLong(fHTTPSPort);
    default: return stream->GetLastError();
  }
}

VError VValueController_WebServerProxy::ReadValues(VStream* stream) {
  fRunning = stream->GetByte() > 0;
  switch (fKind) {
    case 63: return stream->GetValue(fStart);
    case 64: return stream->GetValue(fUptime);
    case 67: fHits = stream->GetLong(); break;
    case 68: fWebServicesHits = stream->GetLong(); break;
    case 69: fProcessesNow = stream->GetLong(); fProcessesMost = stream->GetLong(); break;
    case 70: fPages = stream->GetLong(); fPercent = stream->GetLong(); break;
    case 71: return stream->GetValue(fLogFile);
    case 72: return stream->GetValue(fLogFormat);
    case 73: fNextLogBackupFlag = stream->GetByte() > 0; return stream->GetValue(fNextLogBackup);
    case 74: fLaunchAtStart = stream->GetByte() > 0; break;
    case 77: fHTTPS = stream->GetByte() > 0; break;
    case 75: return GetMonitorTexts(stream, fAddresses);
    case 76: fHTTPPort = stream->GetLong(); break;
    case 78: fHTTPSPort = stream->GetLong(); break;
    default: break;
  }
  return stream->GetLastError();
}

// --- Web services (79) ---

VValueController_WebServicesServerProxy::VValueController_WebServicesServerProxy(sLONG kind)
    : VValueController_Kinded(kind) {
  InitValues();
}
VValueController_WebServicesServerProxy::VValueController_WebServicesServerProxy(const VString& name, sLONG kind)
    : VValueController_Kinded(name, kind) {
  InitValues();
}

bool VValueController_WebServicesServerProxy::Compute(uLONG) {
  IQzMonitorSources::ServiceInfo info;
  IQzMonitorSources::Get().GetWebServer(info);
  fRunning = info.running;
  bool changed = info.soapPublished != fPublished;
  fPublished = info.soapPublished;
  return changed;
}

VError VValueController_WebServicesServerProxy::WriteValues(VStream* stream) const {
  stream->PutByte(fRunning);
  if (fKind == 79) stream->PutByte(fPublished);
  return stream->GetLastError();
}

VError VValueController_WebServicesServerProxy::ReadValues(VStream* stream) {
  fRunning = stream->GetByte() > 0;
  if (fKind == 79) fPublished = stream->GetByte() > 0;
  return stream->GetLastError();
}

// --- Maintenance (83 to 95) ---

VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(sLONG kind) : VValueController_Kinded(kind) {
  InitValues();
}
VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(const VString& name, sLONG kind)
    : VValueController_Kinded(name, kind) {
  InitValues();
}

void VValueController_MaintenanceInfoProxy::InitValues() {
  fRequestLogRunning = false;
  static const sLONG kIntervals[] = {1000, 1000, -1, -1, 1000, 10000, -1, 10000, -1, -1, 1000, 1000, 3000};
  SetUpdateInterval(fKind >= 83 && fKind <= 95 ? kIntervals[fKind - 83] : -1);
}

sLONG VValueController_MaintenanceInfoProxy::GetValueType() const {
  switch (fKind) {
    case 83: case 85: case 88: case 90: return 5;
    case 91: case 92: return 1;
    default: return fKind >= 83 && fKind <= 95 ? 2 : -1;
  }
}

sLONG VValueController_MaintenanceInfoProxy::GetLong() const {
  switch (fKind) {
    case 84: return fLastVerificationStatus;
    case 86: return fLastCompactionStatus;
    case 87: return sLONG(fUptime.ConvertToSeconds());
    case 89: return fLastBackupStatus;
    case 93: return fRequestLogRunning;
    case 94: return sLONG(fRequestLogUptime.ConvertToMilliseconds() / 1000);
    case 95: return fRequestLogStatus;
    default: return -1;
  }
}

Real VValueController_MaintenanceInfoProxy::GetReal() const {
  return fKind == 91 ? fNeededSpace : fKind == 92 ? fAvailableSpace : -1.0;
}

void VValueController_MaintenanceInfoProxy::GetTime(VTime& out) const {
  switch (fKind) {
    case 83: out = fLastVerification; break;
    case 85: out = fLastCompaction; break;
    case 88: out = fLastBackup; break;
    case 90: out = fNextBackup; break;
    default: break;
  }
}

void VValueController_MaintenanceInfoProxy::ForceSource() {
  if (VValueController* source = GetSourceController()) source->Invalidate(true);
}

bool VValueController_MaintenanceInfoProxy::Compute(uLONG) {
  IQzMonitorSources& sources = IQzMonitorSources::Get();
  IQzMonitorSources::MaintenanceInfo info;
  sources.GetMaintenance(info);
  bool changed = false;
  switch (fKind) {
    case 83:
      changed = IsChangePending() || info.lastVerification != fLastVerification;
      fLastVerification = info.lastVerification;
      ClearChangePending();
      SetUpdateInterval(-1);
      return changed;
    case 84:
      changed = IsChangePending() || info.lastVerificationStatus != fLastVerificationStatus;
      fLastVerificationStatus = info.lastVerificationStatus;
      ClearChangePending();
      SetUpdateInterval(-1);
      return changed;
    case 85:
      changed = info.lastCompaction != fLastCompaction;
      fLastCompaction = info.lastCompaction;
      return changed;
    case 86:
      changed = info.lastCompactionStatus != fLastCompactionStatus;
      fLastCompactionStatus = info.lastCompactionStatus;
      return changed;
    case 87: {
      IQzMonitorSources::DatabaseInfo database;
      if (!sources.GetDatabaseInfo(database)) return false;
      if (database.startTime.GetStamp() == 0) {
        if (GetUpdateInterval() > 1000) SetUpdateInterval(1000);
      } else {
        VTime now;
        VTime::Now(now);
        fUptime = now - database.startTime;
        ApplyDurationRule(fUptime);
      }
      return true;
    }
    case 88:
      if (info.lastBackup == fLastBackup) return false;
      fLastBackup = info.lastBackup;
      MonitorInvalidateKinds({89});
      return true;
    case 89:
      changed = info.lastBackupStatus != fLastBackupStatus;
      fLastBackupStatus = info.lastBackupStatus;
      break;
    case 90: {
      VTime next = info.backupScheduled ? info.nextBackup : VTime();
      if (next == fNextBackup) return false;
      fNextBackup = next;
      MonitorInvalidateKinds({91, 92});
      return true;
    }
    case 91: {
      Real needed = info.backupScheduled ? Real(info.backupNeededSpace) : 0;
      changed = needed != fNeededSpace;
      fNeededSpace = needed;
      break;
    }
    case 92: {
      Real available = 0;
      sLONG8 freeSize = 0, totalSize = 0;
      std::error_code ec;
      if (info.backupScheduled && !info.backupDestination.IsEmpty() &&
          std::filesystem::is_directory(info.backupDestination.ToUTF8(), ec) &&
          VSystem::GetVolumeFreeSpace(info.backupDestination.ToUTF8(), freeSize, totalSize))
        available = Real(freeSize);
      changed = available != fAvailableSpace;
      fAvailableSpace = available;
      break;
    }
    case 93: {
      bool running = info.hasRequestLog && info.requestLogRunning;
      if (running != fRequestLogRunning) {
        fRequestLogRunning = running;
        MonitorInvalidateKinds({95});
        changed = true;
      }
      if (IsChangePending()) {
        ClearChangePending();
        changed = true;
      }
      return changed;
    }
    case 94: {
      VDuration uptime;
      if (info.hasRequestLog && info.requestLogRunning) {
        VTime now;
        VTime::Now(now);
        uptime = now - info.requestLogStart;
      }
      if (uptime == fRequestLogUptime) return false;
      fRequestLogUptime = uptime;
      ForceSource();
      return true;
    }
    case 95: {
      sLONG status = fRequestLogStatus;
      if (info.hasRequestLog) status = info.requestLogHasFiles ? 1 : 0;
      changed = status != fRequestLogStatus;
      if (changed) {
        fRequestLogStatus = status;
        ForceSource();
      }
      if (fRequestLogStatus != -1) SetUpdateInterval(-1);
      return changed;
    }
    default: return false;
  }
  ClearChangePending();
  SetUpdateInterval(-1);
  return changed;
}

VError VValueController_MaintenanceInfoProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 83: return stream->PutValue(fLastVerification);
    case 85: return stream->PutValue(fLastCompaction);
    case 88: return stream->PutValue(fLastBackup);
    case 90: return stream->PutValue(fNextBackup);
    case 84: return stream->PutLong(fLastVerificationStatus);
    case 86: return stream->PutLong(fLastCompactionStatus);
    case 89: return stream->PutLong(fLastBackupStatus);
    case 95: return stream->PutLong(fRequestLogStatus);
    case 87: return stream->PutValue(fUptime);
    case 94: return stream->PutValue(fRequestLogUptime);
    case 91: return stream->PutReal(fNeededSpace);
    case 92: return stream->PutReal(fAvailableSpace);
    case 93: return stream->PutByte(fRequestLogRunning);
    default: return stream->GetLastError();
  }
}

VError VValueController_MaintenanceInfoProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 83: return stream->GetValue(fLastVerification);
    case 85: return stream->GetValue(fLastCompaction);
    case 88: return stream->GetValue(fLastBackup);
    case 90: return stream->GetValue(fNextBackup);
    case 84: fLastVerificationStatus = stream->GetLong(); break;
    case 86: fLastCompactionStatus = stream->GetLong(); break;
    case 89: fLastBackupStatus = stream->GetLong(); break;
    case 95: fRequestLogStatus = stream->GetLong(); break;
    case 87: return stream->GetValue(fUptime);
    case 94: return stream->GetValue(fRequestLogUptime);
    case 91: fNeededSpace = stream->GetReal(); break;
    case 92: fAvailableSpace = stream->GetReal(); break;
    case 93: fRequestLogRunning = stream->GetByte() > 0; break;
    default: break;
  }
  return stream->GetLastError();
}
