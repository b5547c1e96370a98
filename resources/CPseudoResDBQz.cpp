#include "resources/CPseudoResDBQz.h"

#include <algorithm>
#include <cstring>

#include <filesystem>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "runtime/QzAlerts.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/DBQzBag.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/QzResourceTypes.h"
#include "resources/VResListeners.h"

using namespace nexa;
using vuzorere::Handle;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

Handle NewHandleWith(const uBYTE* data, size_t size) {
  Handle h = vuzorere::NewHandle(vuzorere::Size(size));
  if (h && size) std::memcpy(*h, data, size);
  return h;
}

bool SetHandleBytes(Handle h, const uBYTE* data, size_t size) {
  vuzorere::SetHandleSize(h, vuzorere::Size(size));
  if (vuzorere::GetHandleSize(h) != vuzorere::Size(size)) return false;
  if (size) std::memcpy(*h, data, size);
  return true;
}

}  // namespace

sLONG UniqueIDOfSortedIDs(const std::vector<sLONG>& ascending) {
  uWORD expected = 1;
  for (sLONG id : ascending) {
    if (id <= 0) continue;
    if (id != sLONG(expected)) return expected;
    if (++expected == 0) break;  // the 16-bit ids are all taken
  }
  // Ids are 16-bit in the answer: a count that leaves none gives 0 (no free id).
  const sLONG answer = sLONG(ascending.size()) + 1;
  return answer > 0xFFFF ? 0 : answer;
}

CPseudoResDBQz::CPseudoResDBQz(CDBQzBase* base, bool readOnly, CPseudoResManager* manager)
    : CPseudoResContainer(readOnly, manager), fBase(base) {
  VTime::Now(fOpenTime);
}

CPseudoResDBQz::~CPseudoResDBQz() {
  for (auto& [key, entry] : fEntries) vuzorere::DisposeHandle(entry.handle);
}

void CPseudoResDBQz::Close(bool save) {
  {
    Lock lock(fLock);
    if (save && fChanging && !IsReadOnly() && fBase && !IsClosed()) {
      // The log and the stamp that says it is whole are written together.
      const bool batch = fBase->BeginStructureBatch() == VE_OK;
      SaveTracking();
      if (batch) fBase->EndStructureBatch(true);
    }
    for (auto& [key, entry] : fEntries) vuzorere::DisposeHandle(entry.handle);
    fEntries.clear();
  }
  CDBQzBase::NoteResourceChange();
  CPseudoResContainer::Close(save);
}

namespace {

// The reserved records that keep the removal log and the marker history. Each holds a header of
// 8 bytes (a byte that is 1 when the integers are in the machine's order, three zero bytes, the
// low-water stamp as a 32-bit integer; 0 in the history) and then the packed entries: 12 bytes
// (type, id, stamp) per removal, 8 bytes per marker.
constexpr OsType kLogType = 0, kHistoryType = 1;
constexpr sLONG kLogID = 0, kHistoryID = 1;
constexpr sLONG kCounterID = -1;  // the engine's row that keeps the stamp of the last removal
constexpr size_t kTrackingHeader = 8;

bool IsReservedType(OsType type) { return type == kLogType || type == kHistoryType; }

template <typename T>
T ReadPacked(const uBYTE* p, bool swap) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if (!swap) return v;
  if constexpr (sizeof(T) == 4) return ByteSwapLong(v);
  else return ByteSwapLong8(v);
}

template <typename T>
void AppendPacked(std::vector<uBYTE>& out, T v) {
  // Grown, then copied into: GCC 12 optimising takes an insert after a braced head for a copy past
  // its end (-Warray-bounds), which cannot happen.
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

// The header's order flag and low-water stamp, when the size fits entries of that size.
bool ReadTrackingHeader(const std::vector<uBYTE>& bytes, size_t entrySize, bool& outSwap, uLONG& outLowWater) {
  if (bytes.size() < kTrackingHeader || (bytes.size() - kTrackingHeader) % entrySize != 0) return false;
  outSwap = bytes[0] == 0;
  outLowWater = ReadPacked<uLONG>(bytes.data() + 4, outSwap);
  return true;
}

std::vector<uBYTE> TrackingHeader(uLONG lowWater) {
  std::vector<uBYTE> out = {1, 0, 0, 0};
  AppendPacked(out, lowWater);
  return out;
}

}  // namespace

void CPseudoResDBQz::EnsureStamp() {
  if (fStampKnown || !fBase || IsClosed()) return;
  fStampKnown = true;
  // The engine never gives a stamp twice: the highest it gave (its removal counter row
  // included) is where this counter starts.
  fStamp = 0;
  for (OsType type : fBase->GetResourceTypes())
    for (sLONG id : fBase->GetResourceIDs(type)) fStamp = std::max(fStamp, fBase->GetResourceStamp(type, id));
  sLONG8 kept = 0;
  VRefPtr<DBQzBag> extra = fBase->RetainExtraProperties();
  const bool closedCleanly = extra && extra->GetLong8("resman_stamp", kept);
  fStamp = std::max(fStamp, kept);
  fLowWater = fStamp;
  std::vector<uBYTE> bytes;
  bool swap = false;
  uLONG lowWater = 0;
  // A log left by a session that did not close is incomplete: clients below the counter get a
  // full map instead.
  if (closedCleanly && fBase->GetResource(kLogType, kLogID, bytes) == VE_OK &&
      ReadTrackingHeader(bytes, 12, swap, lowWater)) {
    for (size_t at = kTrackingHeader; at < bytes.size(); at += 12)
      fRemovals.push_back({ReadPacked<uLONG>(&bytes[at], swap), sLONG(ReadPacked<uLONG>(&bytes[at + 4], swap)),
                           sLONG8(ReadPacked<uLONG>(&bytes[at + 8], swap))});
    while (fRemovals.size() > kMaxRemovals) fRemovals.pop_front();
    fLowWater = lowWater;
  }
  if (fBase->GetResource(kHistoryType, kHistoryID, bytes) == VE_OK && ReadTrackingHeader(bytes, 8, swap, lowWater))
    for (size_t at = kTrackingHeader; at < bytes.size(); at += 8)
      fMarkers.push_back(sLONG8(ReadPacked<uLONG8>(&bytes[at], swap)));
  while (fMarkers.size() > kMaxMarkers) fMarkers.pop_front();
}

void CPseudoResDBQz::BeginChanges() {
  if (fChanging || IsReadOnly() || !fBase || IsClosed()) return;
  EnsureStamp();
  fChanging = true;
  VRefPtr<DBQzBag> extra = fBase->RetainExtraProperties();
  if (extra && extra->RemoveAttribute("resman_stamp")) fBase->SetExtraProperties(*extra);
  fBase->DeleteResource(kLogType, kLogID);
  while (fMarkers.size() >= kMaxMarkers) fMarkers.pop_front();
  VTime now;
  VTime::Now(now);
  // Two sessions within one millisecond still get two markers.
  fMarkers.push_back(std::max(now.GetStamp(), fMarkers.empty() ? 0 : fMarkers.back() + 1));
  std::vector<uBYTE> history = TrackingHeader(0);
  for (sLONG8 marker : fMarkers) AppendPacked(history, uLONG8(marker));
  fBase->SetResource(kHistoryType, kHistoryID, history.data(), history.size());
  TakenStamp(kHistoryType, kHistoryID);
  TakenStamp(kLogType, kCounterID);
}

void CPseudoResDBQz::SaveTracking() {
  if (!fChanging || IsReadOnly() || !fBase || IsClosed()) return;
  fChanging = false;
  std::vector<uBYTE> log = TrackingHeader(uLONG(fLowWater));
  for (const VResRemoval& r : fRemovals) {
    AppendPacked(log, uLONG(r.first));
    AppendPacked(log, uLONG(r.second));
    AppendPacked(log, uLONG(r.stamp));
  }
  if (fBase->SetResource(kLogType, kLogID, log.data(), log.size()) != VE_OK) {
    fBase->DeleteResource(kLogType, kLogID);  // no log is better than a stale one
    return;
  }
  TakenStamp(kLogType, kLogID);
  WriteStampProperty(fStamp);
}

namespace {

// Sets one number of the engine database's extra properties, keeping the others.
VError SetExtraNumber(CDBQzBase* base, const char* key, sLONG8 value) {
  if (!base) return VE_INVALID_PARAMETER;
  VRefPtr<DBQzBag> extra = base->RetainExtraProperties();
  if (!extra) extra = DBQzBag::New();
  extra->SetLong8(key, value);
  return base->SetExtraProperties(*extra);
}

}  // namespace

VError CPseudoResDBQz::WriteStampProperty(sLONG8 stamp) { return SetExtraNumber(fBase.Get(), "resman_stamp", stamp); }

sLONG8 CPseudoResDBQz::GetMarkerProperty() const {
  sLONG8 marker = 0;
  VRefPtr<DBQzBag> extra = fBase && !IsClosed() ? fBase->RetainExtraProperties() : nullptr;
  if (extra) extra->GetLong8("resman_marker", marker);
  return marker;
}

VError CPseudoResDBQz::SetMarkerProperty(sLONG8 marker) {
  return SetExtraNumber(fBase.Get(), "resman_marker", marker);
}

sLONG8 CPseudoResDBQz::TakenStamp(OsType type, sLONG id) {
  EnsureStamp();
  const sLONG8 stamp = fBase ? fBase->GetResourceStamp(type, id) : 0;
  fStamp = std::max(fStamp, stamp);
  return stamp;
}

sLONG8 CPseudoResDBQz::GetStamp() {
  Lock lock(fLock);
  EnsureStamp();
  return fStamp;
}

bool CPseudoResDBQz::WriteResourceMap(sLONG8 clientStamp, bool withMarker, sLONG8 clientMarker, VResWire& stream) {
  Lock lock(fLock);
  EnsureStamp();
  stream.PutLong(uLONG(fStamp));
  if (withMarker) stream.PutLong8(uLONG8(fMarkers.empty() ? 0 : fMarkers.back()));
  if (IsClosed() || !fBase) {
    stream.PutByte(clientStamp == 0 ? 1 : 0).PutLong(0).PutLong(0);
    return true;
  }
  const bool knownLineage =
      clientMarker == 0 || std::find(fMarkers.begin(), fMarkers.end(), clientMarker) != fMarkers.end();
  const bool incremental = clientStamp >= fLowWater && clientStamp <= fStamp && knownLineage;
  stream.PutByte(incremental ? 1 : 0);
  if (incremental) {
    // The log is in stamp order.
    auto first = std::lower_bound(fRemovals.begin(), fRemovals.end(), clientStamp,
                                  [](const VResRemoval& r, sLONG8 stamp) { return r.stamp < stamp; });
    stream.PutLong(uLONG(fRemovals.end() - first));
    for (auto it = first; it != fRemovals.end(); ++it) stream.PutLong(it->first).PutLong(uLONG(it->second));
  } else {
    stream.PutLong(0);
  }
  VResWire rows;
  uLONG count = 0;
  VTime time;
  VTime::Now(time);  // the engine keeps no time per resource
  for (OsType type : GetResourceTypes())
    for (sLONG id : fBase->GetResourceIDs(type)) {
      const sLONG8 stamp = fBase->GetResourceStamp(type, id);
      if (incremental && stamp <= clientStamp) continue;
      VString name;
      GetResourceName(type, id, name);
      rows.PutLong(type).PutLong(uLONG(id)).PutLong(uLONG(stamp)).PutString(name).PutLong8(uLONG8(time.GetStamp()));
      ++count;
    }
  stream.PutLong(count).PutBytes(rows.Bytes().data(), rows.Bytes().size());
  return true;
}

void CPseudoResDBQz::AppendRemoval(const VResRemoval& removal) {
  if (fRemovals.size() >= kMaxRemovals) {
    fLowWater = fRemovals.front().stamp;
    fRemovals.pop_front();
  }
  fRemovals.push_back(removal);
}

CResEntry* CPseudoResDBQz::FindEntry(Handle h, Key* outKey) {
  if (!h) return nullptr;
  for (auto& [key, entry] : fEntries)
    if (entry.handle == h) {
      if (outKey) *outKey = key;
      return &entry;
    }
  return nullptr;
}

void CPseudoResDBQz::ForgetEntry(const Key& key, bool dispose) {
  auto it = fEntries.find(key);
  if (it == fEntries.end()) return;
  if (dispose) vuzorere::DisposeHandle(it->second.handle);
  fEntries.erase(it);
}

sWORD CPseudoResDBQz::LoadEntry(const Key& key) {
  std::vector<uBYTE> bytes;
  sWORD err = GetResourceData(key.first, key.second, bytes, nullptr);
  if (err) return err;
  CResEntry& entry = fEntries[key];
  // A handle given out earlier stays the same object: it receives the bytes.
  if (entry.handle ? !SetHandleBytes(entry.handle, bytes.data(), bytes.size())
                   : !(entry.handle = NewHandleWith(bytes.data(), bytes.size()))) {
    if (!entry.handle) fEntries.erase(key);
    return kResErr_MemFull;
  }
  entry.loaded = true;
  return 0;
}

// --- writing ---

sWORD CPseudoResDBQz::WriteResourceData(const void* data, sLONG length, OsType type, sLONG id, const VResourceInfo* info,
                                        sLONG8* outStamp, bool) {
  if (outStamp) *outStamp = 0;
  if (length < 0) return -1;
  sWORD err = 0;
  bool added = false;
  {
    Lock lock(fLock);
    if (IsReadOnly() || !fBase) return kResErr_ReadOnly;
    if (IsReservedType(type)) return -1;  // the reserved records are not resources
    std::vector<uBYTE> old;
    VString oldName;
    const bool exists = fBase->GetResource(type, id, old, &oldName) == VE_OK;
    VString name = info ? info->GetName() : VString();
    if (name.IsNull()) name.Clear();
    const auto* bytes = static_cast<const uBYTE*>(data);
    // Equal bytes are not written again: reading a structure never changes its file.
    if (exists && old.size() == size_t(length) && (length == 0 || std::equal(old.begin(), old.end(), bytes)) &&
        name.EqualToStringRaw(oldName)) {
      if (outStamp) *outStamp = fBase->GetResourceStamp(type, id);
      return 0;
    }
    BeginChanges();
    if (fBase->SetResource(type, id, data, size_t(length), name) != VE_OK) return -1;
    const sLONG8 stamp = TakenStamp(type, id);
    if (outStamp) *outStamp = stamp;
    auto it = fEntries.find({type, id});
    if (it != fEntries.end()) {
      if (it->second.purgeable) {
        ForgetEntry({type, id}, true);
      } else if (!SetHandleBytes(it->second.handle, bytes, size_t(length))) {
        err = kResErr_MemFull;
      }
    }
    fReserved[type].erase(id);
    VTime::Now(fChangeTimes[{type, id}]);
    added = true;
  }
  if (added) NotifyResourceChange(type, id, kResChange_Added);
  return err;
}

sWORD CPseudoResDBQz::AddResource(Handle h, OsType type, sLONG id, const VResourceInfo* info, bool flag) {
  const sLONG size = h ? sLONG(vuzorere::GetHandleSize(h)) : 0;
  sWORD err;
  {
    Lock lock(fLock);
    auto it = fEntries.find({type, id});
    Handle previous = it != fEntries.end() ? it->second.handle : nullptr;
    if (previous && previous != h) ForgetEntry({type, id}, true);
    if (previous == h && it != fEntries.end()) fEntries.erase(it);  // the write must not copy onto itself
    VResourceInfo fill(true);
    err = WriteResourceData(h ? *h : nullptr, size, type, id, info ? info : &fill, nullptr, flag);
    if (err == 0 && h) {
      CResEntry& entry = fEntries[{type, id}];
      entry.handle = h;
      entry.loaded = true;
    }
  }
  return err;
}

sWORD CPseudoResDBQz::ChangedResource(Handle h) {
  Key key;
  {
    Lock lock(fLock);
    if (IsReadOnly()) return kResErr_ReadOnly;
    CResEntry* entry = FindEntry(h, &key);
    if (!entry) return kResErr_NotFound;
    VString name;
    GetResourceName(key.first, key.second, name);
    BeginChanges();
    if (fBase->SetResource(key.first, key.second, *h, size_t(vuzorere::GetHandleSize(h)), name) != VE_OK) return -1;
    TakenStamp(key.first, key.second);
  }
  NotifyResourceChange(key.first, key.second, kResChange_Data);
  return 0;
}

sWORD CPseudoResDBQz::ReplaceResourceData(OsType type, sLONG id, const void* data, sLONG length, sLONG8* outStamp) {
  if (outStamp) *outStamp = 0;
  {
    Lock lock(fLock);
    if (IsReadOnly()) return kResErr_ReadOnly;
    if (!HasResource(type, id)) return kResErr_NotFound;
    VString name;
    GetResourceName(type, id, name);
    if (length < 0) return -1;
    BeginChanges();
    if (fBase->SetResource(type, id, data, size_t(length), name) != VE_OK) return -1;
    const sLONG8 stamp = TakenStamp(type, id);
    if (outStamp) *outStamp = stamp;
    auto it = fEntries.find({type, id});
    if (it != fEntries.end() && !SetHandleBytes(it->second.handle, static_cast<const uBYTE*>(data), size_t(length)))
      ForgetEntry({type, id}, true);
  }
  NotifyResourceChange(type, id, kResChange_Data);
  return 0;
}

sWORD CPseudoResDBQz::SetResourceName(OsType type, sLONG id, const VString& name) {
  {
    Lock lock(fLock);
    if (IsReadOnly() || !fBase) return kResErr_ReadOnly;
    std::vector<uBYTE> data;
    if (IsReservedType(type) || fBase->GetResource(type, id, data) != VE_OK) return kResErr_NotFound;
    BeginChanges();
    if (fBase->SetResource(type, id, data.data(), data.size(), name) != VE_OK) return -1;
    TakenStamp(type, id);
  }
  NotifyResourceChange(type, id, kResChange_Name);
  return 0;
}

sWORD CPseudoResDBQz::RemoveResource(OsType type, sLONG id) {
  {
    Lock lock(fLock);
    if (!HasResource(type, id)) return kResErr_NotFound;
    if (IsReadOnly()) return kResErr_ReadOnly;
    ForgetEntry({type, id}, true);
    BeginChanges();
    if (fBase->DeleteResource(type, id) != VE_OK) return -1;
    AppendRemoval({type, id, TakenStamp(kLogType, kCounterID)});
  }
  NotifyResourceChange(type, id, kResChange_Removed);
  return 0;
}

sWORD CPseudoResDBQz::RemoveType(OsType type) {
  {
    Lock lock(fLock);
    if (IsReadOnly()) return kResErr_ReadOnly;
    for (auto it = fEntries.begin(); it != fEntries.end();) {
      if (it->first.first == type) {
        vuzorere::DisposeHandle(it->second.handle);
        it = fEntries.erase(it);
      } else {
        ++it;
      }
    }
    if (IsReservedType(type)) return 0;
    BeginChanges();
    for (sLONG id : fBase->GetResourceIDs(type))
      if (fBase->DeleteResource(type, id) != VE_OK) return -1;
    AppendRemoval({0, sLONG(type), TakenStamp(kLogType, kCounterID)});
  }
  NotifyResourceChange(type, 0, kResChange_TypeRemoved);
  return 0;
}

bool CPseudoResDBQz::RemoveAllResources() {
  Lock lock(fLock);
  if (IsReadOnly() || !fBase) return false;
  BeginChanges();
  for (OsType type : GetResourceTypes())
    for (sLONG id : fBase->GetResourceIDs(type))
      if (fBase->DeleteResource(type, id) != VE_OK) return false;
  TakenStamp(kLogType, kCounterID);
  for (auto& [key, entry] : fEntries) vuzorere::DisposeHandle(entry.handle);
  fEntries.clear();
  return true;
}

// --- reading ---

sWORD CPseudoResDBQz::GetResourceData(OsType type, sLONG id, std::vector<uBYTE>& out, bool* outNeedsSwap) {
  Lock lock(fLock);
  out.clear();
  if (outNeedsSwap) *outNeedsSwap = false;  // every write is in the machine's order
  if (IsClosed() || !fBase) return -1;
  if (IsReservedType(type)) return kResErr_NotFound;
  auto it = fEntries.find({type, id});
  if (it != fEntries.end() && it->second.loaded && it->second.handle) {
    const auto* p = reinterpret_cast<const uBYTE*>(*it->second.handle);
    out.assign(p, p + vuzorere::GetHandleSize(it->second.handle));
    return 0;
  }
  VError err = fBase->GetResource(type, id, out);
  if (err == VE_OK) return 0;
  return IsDBError(err, kDBErr_FileNotFound) ? kResErr_NotFound : sWORD(-1);
}

sWORD CPseudoResDBQz::GetResourceName(OsType type, sLONG id, VString& outName) {
  Lock lock(fLock);
  std::vector<uBYTE> ignored;
  if (IsClosed() || !fBase || fBase->GetResource(type, id, ignored, &outName) != VE_OK) {
    outName.Clear();
    return kResErr_NotFound;
  }
  return 0;
}

sLONG CPseudoResDBQz::GetResourceIDByName(OsType type, const VString& name) {
  Lock lock(fLock);
  sLONG found = 0, matches = 0;
  for (sLONG id : GetResourceIDs(type)) {
    VString each;
    if (GetResourceName(type, id, each) == 0 && each.EqualToStringRaw(name)) {
      found = id;
      ++matches;
    }
  }
  return matches == 1 ? found : 0;
}

Handle CPseudoResDBQz::GetResource(OsType type, sLONG id, sWORD* outError) {
  Lock lock(fLock);
  auto it = fEntries.find({type, id});
  sWORD err = 0;
  if (it == fEntries.end() || !it->second.loaded) err = LoadEntry({type, id});
  if (outError) *outError = err;
  return err ? nullptr : fEntries[{type, id}].handle;
}

Handle CPseudoResDBQz::GetResourceAt(OsType type, sLONG index) {
  Lock lock(fLock);
  std::vector<sLONG> ids = GetResourceIDs(type);
  if (index < 1 || size_t(index) > ids.size()) return nullptr;
  return GetResource(type, ids[size_t(index) - 1], nullptr);
}

Handle CPseudoResDBQz::GetLoadedResource(OsType type, sLONG id) {
  Lock lock(fLock);
  auto it = fEntries.find({type, id});
  return it == fEntries.end() || !it->second.loaded ? nullptr : it->second.handle;
}

sLONG CPseudoResDBQz::GetResourceSize(OsType type, sLONG id) {
  Handle h = GetResource(type, id, nullptr);
  return h ? sLONG(vuzorere::GetHandleSize(h)) : 0;
}

sWORD CPseudoResDBQz::ApplyToResource(OsType type, sLONG id, IPseudoResFunctor& functor) {
  Lock lock(fLock);
  if (IsReadOnly()) return kResErr_ReadOnly;
  std::vector<uBYTE> bytes;
  if (sWORD err = GetResourceData(type, id, bytes, nullptr)) return err;
  return functor.Apply(this, type, id, bytes.data(), bytes.size());
}

std::vector<sLONG> CPseudoResDBQz::GetResourceIDs(OsType type) const {
  Lock lock(fLock);
  return IsClosed() || !fBase || IsReservedType(type) ? std::vector<sLONG>() : fBase->GetResourceIDs(type);
}

sWORD CPseudoResDBQz::AppendResourceIDs(OsType type, std::vector<sLONG>& ioIDs) {
  if (IsClosed() || !fBase) return -1;
  std::vector<sLONG> ids = GetResourceIDs(type);
  ioIDs.insert(ioIDs.end(), ids.begin(), ids.end());
  return 0;
}

sWORD CPseudoResDBQz::GetResourceIDsChangedSince(OsType type, sLONG8 stamp, std::vector<sLONG>& ioIDs) {
  if (stamp == 0) return AppendResourceIDs(type, ioIDs);
  if (IsClosed() || !fBase) return -1;
  for (sLONG id : GetResourceIDs(type))
    if (fBase->GetResourceStamp(type, id) > stamp) ioIDs.push_back(id);
  return 0;
}

std::vector<OsType> CPseudoResDBQz::GetResourceTypes() const {
  Lock lock(fLock);
  std::vector<OsType> types = IsClosed() || !fBase ? std::vector<OsType>() : fBase->GetResourceTypes();
  std::erase_if(types, IsReservedType);
  return types;
}

sLONG CPseudoResDBQz::CountTypes() { return sLONG(GetResourceTypes().size()); }

OsType CPseudoResDBQz::GetTypeAt(sLONG index) {
  std::vector<OsType> types = GetResourceTypes();
  if (index < 1 || size_t(index) > types.size()) return kResType_NoType;
  return types[size_t(index) - 1];
}

bool CPseudoResDBQz::HasResource(OsType type, sLONG id) const {
  Lock lock(fLock);
  return !IsClosed() && fBase && !IsReservedType(type) && fBase->GetResourceStamp(type, id) != 0;
}

sWORD CPseudoResDBQz::GetResourceStamp(OsType type, sLONG id, sLONG8& outStamp) {
  Lock lock(fLock);
  outStamp = IsClosed() || !fBase || IsReservedType(type) ? 0 : fBase->GetResourceStamp(type, id);
  return outStamp ? 0 : kResErr_NotFound;
}

bool CPseudoResDBQz::GetResourceTime(OsType type, sLONG id, VTime& outTime) {
  if (!HasResource(type, id)) return false;
  Lock lock(fLock);
  auto it = fChangeTimes.find({type, id});
  outTime = it != fChangeTimes.end() ? it->second : fOpenTime;
  return true;
}

sLONG CPseudoResDBQz::CountResources() const {
  Lock lock(fLock);
  if (IsClosed() || !fBase) return 0;
  sLONG reserved = 0;
  for (OsType type : {kLogType, kHistoryType}) reserved += sLONG(fBase->GetResourceIDs(type).size());
  return fBase->CountResources() - reserved;
}

sLONG CPseudoResDBQz::CountResourcesOfType(OsType type) const { return sLONG(GetResourceIDs(type).size()); }

sLONG CPseudoResDBQz::UniqueID(OsType type, sWORD* outError) {
  const sLONG id = UniqueIDOfSortedIDs(GetResourceIDs(type));
  if (outError) *outError = id == 0 ? kResErr_NoFreeID : sWORD(0);
  return id;
}

sLONG CPseudoResDBQz::ReserveUniqueID(OsType type, sWORD* outError) {
  Lock lock(fLock);
  std::set<sLONG>& reserved = fReserved[type];
  sLONG candidate = 1;
  bool taken = false;
  for (sLONG id : GetResourceIDs(type)) {
    reserved.erase(id);
    if (taken) continue;
    if (candidate < id) {
      if (!reserved.count(candidate)) {
        taken = true;
        continue;
      }
      candidate = id + 1;
    } else if (candidate == id) {
      candidate = id + 1;
    }
  }
  while (reserved.count(candidate)) ++candidate;
  if (candidate > 0x7FFF || candidate <= 0) {
    if (outError) *outError = kResErr_NoFreeID;
    return 0;
  }
  reserved.insert(candidate);
  if (outError) *outError = 0;
  return candidate;
}

sLONG CPseudoResDBQz::UniqueIDForTwoTypes(OsType a, OsType b, sWORD* outError) {
  std::vector<sLONG> ids = GetResourceIDs(a);
  std::vector<sLONG> more = GetResourceIDs(b);
  ids.insert(ids.end(), more.begin(), more.end());
  std::sort(ids.begin(), ids.end());
  sLONG candidate = 1;
  for (sLONG id : ids) {
    if (id == candidate) ++candidate;
    else if (id > candidate) break;
  }
  if (outError) *outError = candidate == 0 ? kResErr_NoFreeID : sWORD(0);
  return candidate;
}

// --- handles ---

bool CPseudoResDBQz::OwnsHandle(Handle h) {
  Lock lock(fLock);
  return FindEntry(h) != nullptr;
}

bool CPseudoResDBQz::GetResourceInfo(Handle h, sLONG& outID, OsType& outType) {
  Lock lock(fLock);
  Key key;
  if (!FindEntry(h, &key)) return CPseudoResContainer::GetResourceInfo(h, outID, outType);
  outType = key.first;
  outID = key.second;
  return true;
}

bool CPseudoResDBQz::LoadResource(Handle h) {
  Lock lock(fLock);
  Key key;
  return FindEntry(h, &key) && LoadEntry(key) == 0;
}

bool CPseudoResDBQz::WasResourcePurgeable(Handle h) {
  Lock lock(fLock);
  CResEntry* entry = FindEntry(h);
  return entry && entry->marked;
}

sWORD CPseudoResDBQz::SetResourcePurgeable(OsType type, sLONG id, bool flag) {
  Lock lock(fLock);
  auto it = fEntries.find({type, id});
  if (it == fEntries.end()) return kResErr_NotFound;
  it->second.purgeable = flag;
  return 0;
}

bool CPseudoResDBQz::SetResourceState(Handle h, sLONG operation) {
  Lock lock(fLock);
  Key key;
  CResEntry* entry = FindEntry(h, &key);
  if (!entry) return false;
  switch (operation) {
    case 1: vuzorere::HLock(h); break;
    case 2: vuzorere::HUnlock(h); break;
    case 3: entry->purgeable = true; break;
    case 4: entry->purgeable = false; break;
    case 5: fEntries.erase(key); break;  // the handle is the caller's now
    case 6: return ChangedResource(h) == 0;
    default: return false;
  }
  return true;
}

sLONG CPseudoResDBQz::PurgeResources(sLONG bytesWanted, sLONG) {
  Lock lock(fLock);
  sLONG freed = 0;
  for (auto it = fEntries.begin(); it != fEntries.end() && freed < bytesWanted;) {
    if (it->second.handle && it->second.purgeable) {
      freed += sLONG(vuzorere::GetHandleSize(it->second.handle));
      vuzorere::DisposeHandle(it->second.handle);
      it = fEntries.erase(it);
    } else {
      ++it;
    }
  }
  return freed;
}

// --- the alternate resource database ---

CPseudoResContainer* CPseudoResDBQz::GetAlternateContainer() {
  if (GetNested()) return GetNested();
  if (!fBase) return nullptr;
  const std::string path = std::filesystem::path(fBase->GetStructurePath()).replace_extension("QZA").string();
  auto alternate = VRefPtr<CPseudoCustResDbQz>::Adopt(new CPseudoCustResDbQz(path, IsReadOnly(), GetManager()));
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !alternate->OpenExisting()) {
    ShowAlert(VString("#TBD:Your alternate file is damaged."), 0);
    return nullptr;
  }
  alternate->SetKind(MakeOsType('A', 'l', 'D', 'B'));
  SetNested(alternate.Get());
  return alternate.Get();
}

CPseudoCustResDbQz::CPseudoCustResDbQz(const std::string& path, bool readOnly, CPseudoResManager* manager)
    : CPseudoResDBQz(nullptr, readOnly, manager), fPath(path) {}

CPseudoCustResDbQz::~CPseudoCustResDbQz() {
  if (IsOpen()) GetBase()->Close();
}

OsType CPseudoCustResDbQz::GetContainerKind() const { return MakeOsType('B', 'A', 'S', 'A'); }

bool CPseudoCustResDbQz::OpenExisting() {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(fPath, !fReadOnly, err);
  if (!base || err != VE_OK) return false;
  SetBase(base.Get());
  return true;
}

bool CPseudoCustResDbQz::EnsureOpen() {
  if (IsOpen()) return true;
  std::error_code ec;
  if (std::filesystem::exists(fPath, ec)) return OpenExisting();
  if (fReadOnly) return false;
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(fPath, DBQzBaseOptions(), err);
  if (!base || err != VE_OK) return false;
  SetBase(base.Get());
  return true;
}

sWORD CPseudoCustResDbQz::WriteResourceData(const void* data, sLONG length, OsType type, sLONG id,
                                            const VResourceInfo* info, sLONG8* outStamp, bool flag) {
  if (!EnsureOpen()) {
    if (outStamp) *outStamp = 0;
    return -1;
  }
  return CPseudoResDBQz::WriteResourceData(data, length, type, id, info, outStamp, flag);
}

sWORD CPseudoCustResDbQz::AddResource(Handle h, OsType type, sLONG id, const VResourceInfo* info, bool flag) {
  return EnsureOpen() ? CPseudoResDBQz::AddResource(h, type, id, info, flag) : sWORD(-1);
}

sLONG CPseudoCustResDbQz::UniqueID(OsType type, sWORD* outError) {
  if (IsOpen()) return CPseudoResDBQz::UniqueID(type, outError);
  if (outError) *outError = kResErr_NoFreeID;
  return 1;
}

sLONG CPseudoCustResDbQz::ReserveUniqueID(OsType type, sWORD* outError) {
  if (IsOpen()) return CPseudoResDBQz::ReserveUniqueID(type, outError);
  if (outError) *outError = kResErr_NoFreeID;
  return 1;
}

void CPseudoCustResDbQz::Close(bool save) {
  VRefPtr<CPseudoResContainer> keep(this);
  CPseudoResDBQz::Close(save);
  if (IsOpen()) GetBase()->Close();
}
