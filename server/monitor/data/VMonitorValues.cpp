#include "server/monitor/data/VMonitorValues.h"

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VSystem.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/QzMonitorValueStreams.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

std::atomic<IQzMonitorSources*> gInstalledMonitorSources{nullptr};

}  // namespace

VString MonitorJoinAddresses(const std::vector<VString>& addresses) {
  VString out;
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (i) out += VString(", ");
    out += addresses[i];
  }
  return out;
}

void MonitorInvalidateKinds(std::initializer_list<sLONG> kinds) {
  if (VQzServerDataController* data = VQzServerDataController::GetSampling()) data->InvalidateKinds(kinds);
}

IQzMonitorSources& IQzMonitorSources::Get() {
  static IQzMonitorSources none;
  IQzMonitorSources* installed = gInstalledMonitorSources.load();
  return installed ? *installed : none;
}

void IQzMonitorSources::Install(IQzMonitorSources* sources) { gInstalledMonitorSources.store(sources); }

void VValueController_Kinded::ApplyDurationRule(const VDuration& duration) {
  sLONG interval = GetUpdateInterval();
  if (interval >= 1 && interval < 60000 && duration.ConvertToMilliseconds() > 1000) SetUpdateInterval(60000);
}

// --- Local time (0) ---

VValueController_LocalTime::VValueController_LocalTime() { InitValues(); }
VValueController_LocalTime::VValueController_LocalTime(const VString& name) : VValueController(name) { InitValues(); }

void VValueController_LocalTime::InitValues() {
  SetUpdateInterval(499);
  VTime::Now(fTime);
}

VString& VValueController_LocalTime::GetString(VString& out) const {
  fTime.GetStringLocalTime(out);
  return out;
}

bool VValueController_LocalTime::Compute(uLONG) {
  VTime::Now(fTime);
  return true;
}

VError VValueController_LocalTime::WriteValues(VStream* stream) const { return stream->PutValue(fTime); }
VError VValueController_LocalTime::ReadValues(VStream* stream) { return stream->GetValue(fTime); }

// --- Machine information (2, 3, 4, 5, 12) ---

VValueController_MachineInfoProxy::VValueController_MachineInfoProxy(sLONG kind) : VValueController_Kinded(kind) {
  InitValues();
}
VValueController_MachineInfoProxy::VValueController_MachineInfoProxy(const VString& name, sLONG kind)
    : VValueController_Kinded(name, kind) {
  InitValues();
}

void VValueController_MachineInfoProxy::InitValues() {
  SetUpdateInterval(fKind == 5 ? 10000 : -1);
}

sLONG VValueController_MachineInfoProxy::GetValueType() const {
  switch (fKind) {
    case 2: case 3: case 4: case 5: return 0;
    case 12: return 2;
    default: return -1;
  }
}

VString& VValueController_MachineInfoProxy::GetString(VString& out) const {
  switch (fKind) {
    case 2: out = fHostName; break;
    case 3: out = fSystem; break;
    case 4: out = fProcessor; break;
    case 5: out = MonitorJoinAddresses(fAddresses); break;
    default: break;
  }
  return out;
}

sLONG VValueController_MachineInfoProxy::GetLong() const { return fKind == 12 ? (fRight ? 1 : 0) : -1; }

bool VValueController_MachineInfoProxy::Compute(uLONG) {
  switch (fKind) {
    case 2: VSystem::GetHostName(fHostName); return true;
    case 3: VSystem::GetOSVersionString(fSystem); return true;
    case 4: VSystem::GetProcessorTypeString(fProcessor, true); return true;
    case 5: fAddresses.clear(); VSystem::GetHostIPs(fAddresses); return true;
    case 12: fRight = VSystem::AllowedToGetSystemInfo(); return true;
    default: return false;
  }
}

VError VValueController_MachineInfoProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 2: return stream->PutValue(fHostName);
    case 3: return stream->PutValue(fSystem);
    case 4: return stream->PutValue(fProcessor);
    case 5: return PutMonitorTexts(stream, fAddresses);
    case 12: return stream->PutByte(fRight ? 1 : 0);
    default: return stream->GetLastError();
  }
}

VError VValueController_MachineInfoProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 2: return stream->GetValue(fHostName);
    case 3: return stream->GetValue(fSystem);
    case 4: return stream->GetValue(fProcessor);
    case 5: return GetMonitorTexts(stream, fAddresses);
    case 12: fRight = stream->GetByte() > 0; return stream->GetLastError();
    default: return stream->GetLastError();
  }
}

// --- Sizes on the data volume (14) ---

VValueController_HardDrive::VValueController_HardDrive() { InitValues(); }
VValueController_HardDrive::VValueController_HardDrive(const VString& name) : VValueController(name) { InitValues(); }

void VValueController_HardDrive::GetReals(std::vector<Real>& out) const {
  out = {Real(fDataSize), Real(fOtherUsed), Real(fFree)};
}

bool VValueController_HardDrive::Compute(uLONG) {
  IQzMonitorSources::DatabaseInfo info;
  if (!IQzMonitorSources::Get().GetDatabaseInfo(info) || info.dataPath.IsEmpty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path data(info.dataPath.ToUTF8());
  sLONG8 dataSize = 0;
  if (fs::exists(data, ec)) dataSize += sLONG8(fs::file_size(data, ec));
  fs::path index = data;
  index.replace_extension(".QzIndx");
  if (fs::exists(index, ec)) dataSize += sLONG8(fs::file_size(index, ec));
  sLONG8 freeSize = 0, totalSize = 0;
  if (VSystem::GetVolumeFreeSpace(data.parent_path().string(), freeSize, totalSize)) {
    fFree = freeSize;
    fOtherUsed = totalSize - freeSize - dataSize;
  }
  if (dataSize < 0 || dataSize == fDataSize) return false;
  // The backup's space figures follow the data's size.
  if (fDataSize != 0) MonitorInvalidateKinds({91, 92});
  fDataSize = dataSize;
  return true;
}

VError VValueController_HardDrive::WriteValues(VStream* stream) const {
  stream->PutByte(0);
  stream->PutLong8(fDataSize);
  stream->PutLong8(fOtherUsed);
  return stream->PutLong8(fFree);
}

VError VValueController_HardDrive::ReadValues(VStream* stream) {
  stream->GetByte();
  fDataSize = stream->GetLong8();
  fOtherUsed = stream->GetLong8();
  fFree = stream->GetLong8();
  return stream->GetLastError();
}

// --- Memory (15, 16) ---

VValueController_Memory::VValueController_Memory(sLONG kind) : VValueController_Kinded(kind) { InitValues(); }
VValueController_Memory::VValueController_Memory(const VString& name, sLONG kind) : VValueController_Kinded(name, kind) {
  InitValues();
}

void VValueController_Memory::InitValues() {
  SetUpdateInterval(1000);
  if (fKind == 16) fVirtualCeiling = std::max<sLONG8>(2 * VSystem::VirtualMemoryUsedSize(), 2147483647);
}

sLONG VValueController_Memory::GetValueType() const { return fKind == 15 ? 7 : fKind == 16 ? 1 : -1; }

void VValueController_Memory::GetReals(std::vector<Real>& out) const {
  out.clear();
  if (fKind == 15) out = {Real(fApplication), Real(fOtherUsed), Real(fFree)};
}

sLONG8 VValueController_Memory::PhysicalSize() const {
  ++fSampleCounter;
  if (fSampleCounter % 30 == 0 || fPhysical == 0) fPhysical = VSystem::GetPhysicalMemSize();
  return fPhysical;
}

Real VValueController_Memory::GetMax() const {
  if (fKind == 15) return Real(PhysicalSize());
  if (fKind == 16) return Real(fVirtualCeiling);
  return -1.0;
}

void VValueController_Memory::GetUnit(VString& out) const { out = "B"; }

bool VValueController_Memory::Compute(uLONG elapsed) {
  fAllowed = VSystem::AllowedToGetSystemInfo();
  if (fKind == 15) {
    sLONG8 application = 0, other = 0, freeSize = 0;
    if (fAllowed) {
      freeSize = VSystem::GetPhysicalFreeMemSize();
      application = VSystem::GetApplicationPhysicalMemSize();
      other = PhysicalSize() - application - freeSize;
      if (IsHistoryEnabled()) AddHistoryPoint(elapsed, Real(application), false, true);
    }
    bool changed = application != fApplication || other != fOtherUsed || freeSize != fFree;
    fApplication = application;
    fOtherUsed = other;
    fFree = freeSize;
    return changed;
  }
  if (fKind != 16) return false;
  if (!fAllowed) {
    fVirtualUsed = 0;
    fVirtualCeiling = 0;
    return false;
  }
  fVirtualUsed = VSystem::VirtualMemoryUsedSize();
  if (fVirtualCeiling < fVirtualUsed) fVirtualCeiling = sLONG8(Real(fVirtualUsed) * 1.2);
  if (IsHistoryEnabled()) AddHistoryPoint(elapsed, Real(fVirtualUsed), false, true);
  return true;
}

VError VValueController_Memory::WriteValues(VStream* stream) const {
  if (fKind != 15 && fKind != 16) return stream->GetLastError();
  stream->PutByte(fAllowed ? 1 : 0);
  if (fKind == 16) return stream->PutLong8(fVirtualUsed);
  stream->PutLong8(fApplication);
  stream->PutLong8(fOtherUsed);
  stream->PutLong8(fFree);
  return stream->PutLong8(fPhysical);
}

VError VValueController_Memory::ReadValues(VStream* stream) {
  if (fKind != 15 && fKind != 16) return stream->GetLastError();
  fAllowed = stream->GetByte() > 0;
  if (fKind == 16) {
    fVirtualUsed = stream->GetLong8();
    return stream->GetLastError();
  }
  fApplication = stream->GetLong8();
  fOtherUsed = stream->GetLong8();
  fFree = stream->GetLong8();
  fPhysical = stream->GetLong8();
  return stream->GetLastError();
}

// --- Processors (17) ---

VValueController_Processors::VValueController_Processors() { InitValues(); }
VValueController_Processors::VValueController_Processors(const VString& name) : VValueController(name) { InitValues(); }

bool VValueController_Processors::Compute(uLONG elapsed) {
  fAllowed = VSystem::AllowedToGetSystemInfo();
  if (!fAllowed) {
    fApplication = fOther = 0;
    return true;
  }
  Real total = 0;
  if (!VSystem::GetProcessorsPercentageUse(total)) return false;
  Real application = VSystem::GetApplicationProcessorsPercentageUse();
  if (application < 0 || std::isnan(application)) return false;
  if (application <= total) {
    fOther = total - application;
  } else {
    fOther = 0;
    total = application;
  }
  fApplication = application;
  if (IsHistoryEnabled()) AddHistoryPoint(elapsed, total * 100, false, true);
  return true;
}

VError VValueController_Processors::WriteValues(VStream* stream) const {
  stream->PutByte(fAllowed ? 1 : 0);
  stream->PutReal(fApplication);
  return stream->PutReal(fOther);
}

VError VValueController_Processors::ReadValues(VStream* stream) {
  fAllowed = stream->GetByte() > 0;
  fApplication = stream->GetReal();
  fOther = stream->GetReal();
  return stream->GetLastError();
}

// --- Network (18) ---

VValueController_Network::VValueController_Network() { InitValues(); }
VValueController_Network::VValueController_Network(const VString& name) : VValueController(name) { InitValues(); }

void VValueController_Network::GetUnit(VString& out) const { out = "B/s"; }

bool VValueController_Network::Compute(uLONG elapsed) {
  fAllowed = VSystem::AllowedToGetSystemInfo();
  if (!fAllowed) {
    fIn = fOut = 0;
    return true;
  }
  std::vector<Real> stats;
  if (VSystem::GetInOutNetworkStats(stats) && stats.size() >= 2) {
    fIn = stats[0];
    fOut = stats[1];
    if (IsHistoryEnabled()) AddHistoryPoint(elapsed, fIn, false, true);
  }
  return true;
}

VError VValueController_Network::WriteValues(VStream* stream) const {
  stream->PutByte(fAllowed ? 1 : 0);
  stream->PutReal(fIn);
  return stream->PutReal(fOut);
}

VError VValueController_Network::ReadValues(VStream* stream) {
  fAllowed = stream->GetByte() > 0;
  fIn = stream->GetReal();
  fOut = stream->GetReal();
  return stream->GetLastError();
}

// --- Console entries (80 to 82) ---

VValueController_ConsoleProxy::VValueController_ConsoleProxy(sLONG kind) : VValueController_Kinded(kind) { InitValues(); }

VValueController_ConsoleProxy::VValueController_ConsoleProxy(const VString& name, sLONG kind, const VTime& stamp,
                                                             sLONG source, const VString& message)
    : VValueController_Kinded(name, kind) {
  InitValues();
  if (kind == 80) fStamp = stamp;
  if (kind == 81) fSource = source;
  if (kind == 82) fMessage = message;
}

void VValueController_ConsoleProxy::InitValues() {
  fSource = -1;
  fStamp = VTime();
  fMessage.Clear();
  SetUpdateInterval(-1);
}

sLONG VValueController_ConsoleProxy::GetValueType() const {
  switch (fKind) {
    case 80: return 5;
    case 81: return 2;
    case 82: return 0;
    default: return -1;
  }
}

VString& VValueController_ConsoleProxy::GetString(VString& out) const {
  if (fKind == 82) out = fMessage;
  return out;
}

VError VValueController_ConsoleProxy::WriteValues(VStream* stream) const {
  switch (fKind) {
    case 80: return stream->PutValue(fStamp);
    case 81: return stream->PutLong(fSource);
    case 82: return stream->PutValue(fMessage);
    default: return stream->GetLastError();
  }
}

VError VValueController_ConsoleProxy::ReadValues(VStream* stream) {
  switch (fKind) {
    case 80: return stream->GetValue(fStamp);
    case 81: fSource = stream->GetLong(); return stream->GetLastError();
    case 82: return stream->GetValue(fMessage);
    default: return stream->GetLastError();
  }
}

// --- Progress indicator (1) ---

VValueController_ProgressIndicator::VValueController_ProgressIndicator() { InitValues(); }

void VValueController_ProgressIndicator::SetProgress(Real progress) {
  if (fProgress != -2.0) {
    if (progress != -2.0)
      fAdvanced.Trigger(fProgressId, progress, fTitle);
    else
      fEnded.Trigger(fProgressId);
  } else if (progress >= -1.0) {
    fStarted.Trigger(fProgressId, fTitle);
  }
  fProgress = progress;
  Invalidate(false);
}

VError VValueController_ProgressIndicator::WriteValues(VStream* stream) const {
  stream->PutValue(fTitle);
  stream->PutReal(fProgress);
  return stream->PutLong(fProgressId);
}

VError VValueController_ProgressIndicator::ReadValues(VStream* stream) {
  VString title;
  stream->GetValue(title);
  Real progress = stream->GetReal();
  sLONG id = stream->GetLong();
  if (stream->GetLastError() != VE_OK) return stream->GetLastError();
  fTitle = title;
  fProgressId = id;
  Invalidate(false);
  SetProgress(progress);
  return VE_OK;
}

// --- The factory ---

VValueController* NewValueController(sLONG kind) {
  switch (kind) {
    case 0: return new VValueController_LocalTime();
    case 1: return new VValueController_ProgressIndicator();
    case 2: case 3: case 4: case 5: case 12: return new VValueController_MachineInfoProxy(kind);
    case 14: return new VValueController_HardDrive();
    case 15: case 16: return new VValueController_Memory(kind);
    case 17: return new VValueController_Processors();
    case 18: return new VValueController_Network();
    case 79: return new VValueController_WebServicesServerProxy(kind);
    default: break;
  }
  if (kind >= 19 && kind <= 26) return new VValueController_ProcessProxy(kind);
  if (kind >= 27 && kind <= 37) return new VValueController_UserProxy(kind);
  if (kind >= 38 && kind <= 52) return new VValueController_DatabaseInfoProxy(kind);
  if (kind >= 53 && kind <= 61) return new VValueController_SQLInfoProxy(kind);
  if (kind >= 62 && kind <= 78) return new VValueController_WebServerProxy(kind);
  if (kind >= 80 && kind <= 82) return new VValueController_ConsoleProxy(kind);
  if (kind >= 83 && kind <= 95) return new VValueController_MaintenanceInfoProxy(kind);
  return nullptr;
}

VError PutMonitorTexts(VStream* stream, const std::vector<VString>& texts) {
  stream->PutLong(sLONG(texts.size()));
  for (const VString& text : texts) stream->PutValue(text);
  return stream->GetLastError();
}

VError GetMonitorTexts(VStream* stream, std::vector<VString>& texts) {
  sLONG count = stream->GetLong();
  if (stream->GetLastError() != VE_OK) return stream->GetLastError();
  // A value takes at least its 3-byte head.
  if (count < 0 || sLONG8(count) * 3 > stream->GetRemaining()) return VE_STREAM_BAD_DATA;
  std::vector<VString> read(static_cast<size_t>(count));
  for (VString& text : read) stream->GetValue(text);
  if (stream->GetLastError() == VE_OK) texts.swap(read);
  return stream->GetLastError();
}
