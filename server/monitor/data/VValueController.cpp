#include "server/monitor/data/VValueController.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "platform/fundus/VStream.h"
#include "server/monitor/data/VObjectController.h"

using namespace nexa;

namespace {

std::atomic<sLONG> gMonitorIDCounter{0};
std::atomic<int> gMonitorIDMode{255};  // 255 undecided, 1 local numbering, 0 remote numbering
std::atomic<MonitorDatabaseModeQuery> gMonitorDatabaseMode{nullptr};

sLONG CurrentMonitorDatabaseMode() {
  MonitorDatabaseModeQuery query = gMonitorDatabaseMode.load();
  return query ? query() : -1;
}

// The seven stages of the automatic schedule: a point a second for a minute, then ever rarer
// points kept ever longer, up to four hours.
const VHistoryUpdateInfos kValueHistoryStages[] = {
    {1000, 0, 60000},           {10000, 60000, 900000},      {30000, 900000, 1800000},
    {60000, 1800000, 3600000},  {60000, 3600000, 7200000},   {60000, 7200000, 10800000},
    {60000, 10800000, 14400000},
};

constexpr size_t kMaxSeriesPoints = 65535;

}  // namespace

sLONG NextMonitorActionID() {
  int mode = gMonitorIDMode.load();
  if (mode == 255) {
    sLONG dbMode = CurrentMonitorDatabaseMode();
    if (dbMode < 0) return ++gMonitorIDCounter;
    mode = dbMode == 1 ? 1 : 0;
    gMonitorIDMode.store(mode);
  }
  if (mode == 0) return --gMonitorIDCounter;
  // A process that numbered locally and now works with a remote database goes on below zero.
  if (CurrentMonitorDatabaseMode() == 0 && gMonitorIDCounter.load() > 0) {
    gMonitorIDMode.store(0);
    sLONG counter = gMonitorIDCounter.load();
    gMonitorIDCounter.store(-counter - 1);
    return gMonitorIDCounter.load();
  }
  return ++gMonitorIDCounter;
}

void SetMonitorDatabaseModeQuery(MonitorDatabaseModeQuery query) { gMonitorDatabaseMode.store(query); }

void ResetMonitorActionIDs() {
  gMonitorIDCounter.store(0);
  gMonitorIDMode.store(255);
}

VError WriteHistorySeries(VStream* stream, const VHistorySeries& series, uLONG since) {
  // Since 0 is the whole series, a point taken at time 0 too.
  size_t sent = 0;
  for (auto it = series.rbegin(); it != series.rend() && (since == 0 || it->time > since) && sent < kMaxSeriesPoints; ++it)
    ++sent;
  size_t total = std::min(series.size(), kMaxSeriesPoints);
  stream->PutWord(sWORD(uWORD(sent)));
  stream->PutWord(sWORD(uWORD(total)));
  if (sent == 0) return stream->GetLastError();
  size_t first = series.size() - sent;
  uLONG base = series[first].time;
  bool compact = series.back().time - base < 65536;
  stream->PutLong(sLONG(base));
  stream->PutByte(compact ? 1 : 0);
  for (size_t i = first; i < series.size(); ++i) {
    const VHistoryPoint& point = series[i];
    if (compact)
      stream->PutWord(sWORD(uWORD(point.time - base)));
    else
      stream->PutLong(sLONG(point.time));
    stream->PutLong(std::bit_cast<sLONG>(point.value));
  }
  return stream->GetLastError();
}

bool ReadHistorySeries(VStream* stream, VHistorySeries& series) {
  size_t sent = uWORD(stream->GetWord());
  size_t total = uWORD(stream->GetWord());
  if (stream->GetLastError() != VE_OK) return false;
  if (sent == 0) return true;
  if (sent > total) return false;
  // The points are read before the copy changes: a series cut short leaves it as it was.
  uLONG base = uLONG(stream->GetLong());
  bool compact = stream->GetByte() == 1;
  if (stream->GetLastError() != VE_OK || uLONG8(stream->GetRemaining()) < sent * (compact ? 6 : 8)) return false;
  std::vector<VHistoryPoint> fresh(sent);
  for (VHistoryPoint& point : fresh) {
    point.time = compact ? base + uWORD(stream->GetWord()) : uLONG(stream->GetLong());
    point.value = std::bit_cast<float>(stream->GetLong());
  }
  if (stream->GetLastError() != VE_OK) return false;
  // Of the older points, what the copy has of the newest the server keeps: a copy that missed
  // some is shorter, never filled with points at time 0.
  size_t keep = total - sent;
  while (series.size() > keep) series.pop_front();
  series.insert(series.end(), fresh.begin(), fresh.end());
  return true;
}

VValueController::VValueController() : fId(NextMonitorActionID()) {}

VValueController::VValueController(const VString& name) : VValueController() { SetName(name); }

VValueController::~VValueController() {
  if (fSource) fSource->Release();
  DropLinkedValue();
}

bool VValueController::IsUpdateDue(uLONG elapsed) const {
  return (fUpdateInterval > 0 && fNextUpdateTime < elapsed) || !fValued;
}

VValueController::HistoryMark VValueController::MarkHistory() const {
  return {fPrimary.size(), fPrimary.empty() ? 0 : fPrimary.back().time, fSecondary.size(),
          fSecondary.empty() ? 0 : fSecondary.back().time};
}

bool VValueController::Update(uLONG elapsed, sLONG8 version) {
  bool result = false;
  if (IsUpdateDue(elapsed)) {
    bool wasValued = fValued;
    const HistoryMark before = MarkHistory();
    bool changed = Compute(elapsed);
    // A point added to the history is a change the copies need, even when the figure itself
    // stayed the same: else their graphs miss the point for good.
    result = changed || !wasValued || MarkHistory() != before;
    if (fUpdateInterval > 0) fNextUpdateTime = elapsed + uLONG(fUpdateInterval);
  }
  if (result || fChangePending) {
    fVersion = version;
    fValued = true;
    fChangePending = false;
    return true;
  }
  return false;
}

void VValueController::Invalidate(bool force) {
  fValued = false;
  if (force) fChangePending = true;
}

void VValueController::SetName(const VString& name) {
  if (name.IsEmpty()) return;
  fName = name;
  if (fHasUpdateFlag) BuildUpdateFlagName();
}

void VValueController::SetHasUpdateFlag(bool flag) {
  fHasUpdateFlag = flag;
  if (flag) BuildUpdateFlagName();
}

void VValueController::BuildUpdateFlagName() {
  std::u16string name(fName.View());
  if (!name.empty() && name[0] == u'_') name.erase(0, 1);
  size_t at = std::u16string::npos;
  for (const char16_t* marker : {u"_C_", u"_W_", u"_R_"}) {
    at = name.find(marker);
    if (at != std::u16string::npos) {
      name.replace(at, 3, u"_X_");
      break;
    }
  }
  if (at == std::u16string::npos && name.find(u"_X_") == std::u16string::npos) {
    size_t underscore = name.find(u'_');
    if (underscore != std::u16string::npos) name.replace(underscore, 1, u"_X_");
  }
  name += u"_U";
  fUpdateFlagName.FromBlock(name.data(), sLONG(name.size()));
}

const VString& VValueController::GetQualifiedName() const {
  if (fQualifiedName.IsEmpty()) {
    if (fOwner) {
      fQualifiedName = fOwner->GetNamePrefix();
      fQualifiedName += VString("_");
    }
    fQualifiedName += fName;
  }
  return fQualifiedName;
}

const VString& VValueController::GetTimeName() const {
  if (fTimeName.IsEmpty()) {
    fTimeName = GetQualifiedName();
    fTimeName += VString("_H");
  }
  return fTimeName;
}

const VString& VValueController::GetDateName() const {
  if (fDateName.IsEmpty()) {
    fDateName = GetQualifiedName();
    fDateName += VString("_D");
  }
  return fDateName;
}

bool VValueController::IsOwnerMergedMaster() const {
  return fOwner && fOwner->IsOwnMaster() && fOwner->GetList() && fOwner->GetList()->GetMergeMode();
}

void VValueController::SetSourceController(VValueController* source) {
  if (source == fSource) return;
  if (source) source->Retain();
  if (fSource) fSource->Release();
  fSource = source;
}

void VValueController::SetHistoryWindow(uLONG ms) { fHistoryWindow = std::max<uLONG>(ms, 60000); }

void VValueController::EnableHistory(uLONG ms) {
  fHistoryEnabled = true;
  SetHistoryWindow(ms);
  fHistoryStart = 0;
}

void VValueController::RestartHistory() {
  fHistoryEnabled = true;
  fHistoryStart = 0;
}

void VValueController::DisableHistory(bool clear) {
  fHistoryEnabled = false;
  fHistoryStart = 0;
  if (clear) ClearHistory();
}

void VValueController::ClearHistory() {
  fPrimary.clear();
  fSecondary.clear();
}

void VValueController::ResetHistory(bool automatic) {
  fStages.clear();
  fCurrentStage = 0;
  fStageCount = 0;
  if (!automatic) return;
  fStages.assign(std::begin(kValueHistoryStages), std::end(kValueHistoryStages));
  fStageCount = sLONG(fStages.size());
  if (fHistoryEnabled && fPrimary.size() > 1) {
    uLONG span = fPrimary.back().time - fPrimary.front().time;
    fCurrentStage = fStageCount - 1;
    for (sLONG i = 0; i < fStageCount; ++i) {
      if (fStages[i].fSpanStart <= span && fStages[i].fSpanEnd >= span) {
        fCurrentStage = i;
        break;
      }
    }
  }
  fUpdateInterval = fStages[fCurrentStage].fUpdateInterval;
  fHistoryWindow = std::max<uLONG>(fStages[fCurrentStage].fSpanEnd, 60000);
}

void VValueController::AddHistoryPoint(uLONG elapsed, Real value, bool secondary, bool adjustStage) {
  VHistorySeries& series = secondary ? fSecondary : fPrimary;
  while (!series.empty() && uLONG8(fHistoryWindow) + series.front().time < elapsed) series.pop_front();
  series.push_back({elapsed, float(value)});
  if (fHistoryStart == 0) fHistoryStart = series.front().time;
  if (adjustStage) AdvanceHistoryStage();
}

void VValueController::AdvanceHistoryStage() {
  if (fStageCount == 0 || fCurrentStage >= fStageCount - 1 || fPrimary.empty()) return;
  uLONG span = fPrimary.back().time - fHistoryStart;
  if (span <= fStages[fCurrentStage].fSpanEnd) return;
  for (sLONG i = fCurrentStage + 1; i < fStageCount; ++i) {
    if (fStages[i].fSpanEnd >= span) {
      fCurrentStage = i;
      fUpdateInterval = fStages[i].fUpdateInterval;
      fHistoryWindow = fStages[i].fSpanEnd;
      return;
    }
  }
}

void VValueController::CopyHistory(VHistorySeries& out) const { out = IsOwnerMergedMaster() ? fSecondary : fPrimary; }

void VValueController::DropLinkedValue() {
  if (fLinked && fLinked != this) fLinked->Release();
  fLinked = nullptr;
}

void VValueController::SetLinkedValue(VValueController* value) {
  if (value == fLinked) return;
  DropLinkedValue();
  if (value && value != this) value->Retain();
  fLinked = value;
  fLinkedId = value ? value->GetId() : 0;
  fLinkChanged = true;
}

void VValueController::SetLinkedValueID(sLONG id) {
  if (id == fLinkedId) return;
  fLinkedId = id;
  if (id != 0 && fOwner) {
    VValueController* found = fOwner->FindValue(id);
    SetLinkedValue(found);
    if (found) found->Release();
    else fLinkedId = 0;
  } else if (id == 0 && fLinked) {
    DropLinkedValue();
    fLinkedId = 0;
  }
  fLinkChanged = true;
}

void VValueController::ResolveLinkedValue() {
  if (fLinkedId == 0) {
    DropLinkedValue();
    fLinkChanged = true;
    return;
  }
  if (!fLinked || fLinked->GetId() != fLinkedId) {
    sLONG id = fLinkedId;
    fLinkedId = 0;
    SetLinkedValueID(id);
  }
}

void VValueController::DetachLinkedValue() {
  fLinkChanged = fLinked || fLinkedId != 0;
  DropLinkedValue();
  fLinkedId = 0;
}

VError VValueController::WriteHistory(VStream* stream, uLONG since) const {
  stream->PutByte(fHistoryEnabled ? 1 : 0);
  if (!fHistoryEnabled) return stream->GetLastError();
  stream->PutLong(sLONG(fHistoryWindow));
  WriteHistorySeries(stream, fPrimary, since);
  stream->PutByte(fSecondary.empty() ? 0 : 1);
  if (!fSecondary.empty()) WriteHistorySeries(stream, fSecondary, since);
  return stream->GetLastError();
}

bool VValueController::ReadHistory(VStream* stream) {
  uBYTE marker = stream->GetByte();
  fHistoryEnabled = marker == 1;
  if (!fHistoryEnabled) return stream->GetLastError() == VE_OK;
  fHistoryWindow = uLONG(stream->GetLong());
  if (!ReadHistorySeries(stream, fPrimary)) return false;
  if (stream->GetByte() == 1 && !ReadHistorySeries(stream, fSecondary)) return false;
  return stream->GetLastError() == VE_OK;
}

VError VValueController::WriteToStream(VStream* stream, sLONG) const {
  if (!stream) return VE_STREAM_CANNOT_WRITE_TO;
  stream->PutValue(fName);
  stream->PutLong(fId);
  stream->PutLong(fLinkedId);
  stream->PutLong(fUpdateInterval);
  stream->PutByte(fHasUpdateFlag ? 1 : 0);
  WriteHistory(stream, 0);
  return WriteValues(stream);
}

VError VValueController::ReadFromStream(VStream* stream, sLONG) {
  if (!stream) return VE_STREAM_CANNOT_READ;
  VString name;
  stream->GetValue(name);
  sLONG id = stream->GetLong();
  sLONG linkedId = stream->GetLong();
  sLONG interval = stream->GetLong();
  bool hasFlag = stream->GetByte() > 0;
  if (stream->GetLastError() != VE_OK) return stream->GetLastError();
  fHasUpdateFlag = hasFlag;
  SetName(name);
  fId = id;
  fUpdateInterval = interval;
  // Without a row yet the id waits for ResolveLinkedValue, once the row holds all its values.
  if (fOwner)
    SetLinkedValueID(linkedId);
  else
    fLinkedId = linkedId;
  if (!ReadHistory(stream)) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
  return ReadValues(stream);
}
