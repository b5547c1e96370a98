#include "resources/CPseudoResContainer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"

using namespace nexa;
using vuzorere::Handle;

namespace {

// The program's containers by place number; a destroyed container leaves its place empty.
std::mutex& PlacesLock() {
  static std::mutex m;
  return m;
}
std::vector<CPseudoResContainer*>& Places() {
  static std::vector<CPseudoResContainer*> places;
  return places;
}

}  // namespace

CPseudoResContainer* GetPseudoResContainerAt(sLONG number) {
  std::lock_guard<std::mutex> lock(PlacesLock());
  if (number <= 0 || size_t(number) > Places().size()) return nullptr;
  return Places()[size_t(number) - 1];
}

CPseudoResContainer::CPseudoResContainer(bool readOnly, CPseudoResManager* manager)
    : fReadOnly(readOnly), fManager(manager) {
  {
    std::lock_guard<std::mutex> lock(PlacesLock());
    auto& places = Places();
    auto empty = std::find(places.begin(), places.end(), nullptr);
    if (empty == places.end()) empty = places.insert(places.end(), nullptr);
    *empty = this;
    fPlace = sWORD(empty - places.begin() + 1);
  }
  if (fManager) fManager->RegisterContainer(this);
}

CPseudoResContainer::~CPseudoResContainer() {
  {
    std::lock_guard<std::mutex> lock(PlacesLock());
    auto& places = Places();
    if (fPlace > 0 && size_t(fPlace) <= places.size() && places[size_t(fPlace) - 1] == this)
      places[size_t(fPlace) - 1] = nullptr;
  }
  if (fManager) {
    fManager->RemoveContainer(this);
    fManager->UnregisterContainer(this);
  }
}

void CPseudoResContainer::SetTypeAndCreator(OsType type, OsType creator) {
  fFileType = type;
  fFileCreator = creator;
}

// --- defaults of the interface ---
sWORD CPseudoResContainer::Open(bool, bool) { return -1; }
sWORD CPseudoResContainer::WriteResourceData(const void*, sLONG, OsType, sLONG, const VResourceInfo*, sLONG8* outStamp,
                                             bool) {
  if (outStamp) *outStamp = 0;
  return 0;
}
sWORD CPseudoResContainer::AddResource(Handle, OsType, sLONG, const VResourceInfo*, bool) { return 0; }
sLONG CPseudoResContainer::GetResourceIDByName(OsType, const VString&) { return 0; }
sWORD CPseudoResContainer::GetResourceName(OsType, sLONG, VString&) { return 0; }
sWORD CPseudoResContainer::SetResourceName(OsType, sLONG, const VString&) { return 0; }
Handle CPseudoResContainer::GetResourceNames(OsType) { return nullptr; }
sWORD CPseudoResContainer::AppendResourceIDs(OsType, std::vector<sLONG>&) { return -1; }
std::vector<sLONG> CPseudoResContainer::GetResourceIDs(OsType) const { return {}; }
sWORD CPseudoResContainer::GetResourceIDsChangedSince(OsType, sLONG8, std::vector<sLONG>&) { return -1; }
std::vector<OsType> CPseudoResContainer::GetResourceTypes() const { return {}; }
sLONG CPseudoResContainer::GetResourceSize(OsType, sLONG) { return -1; }
OsType CPseudoResContainer::GetTypeAt(sLONG) { return 0; }
Handle CPseudoResContainer::GetResource(OsType, sLONG, sWORD* outError) {
  if (outError) *outError = kResErr_NotFound;
  return nullptr;
}
sWORD CPseudoResContainer::GetResourceData(OsType, sLONG, std::vector<uBYTE>& out, bool* outNeedsSwap) {
  out.clear();
  if (outNeedsSwap) *outNeedsSwap = false;
  return -1;
}
Handle CPseudoResContainer::GetResourceAt(OsType, sLONG) { return nullptr; }
sWORD CPseudoResContainer::ApplyToResource(OsType, sLONG, IPseudoResFunctor&) { return 0; }
sWORD CPseudoResContainer::RemoveResource(OsType, sLONG) { return kResErr_NotFound; }
sWORD CPseudoResContainer::RemoveType(OsType) { return -1; }
bool CPseudoResContainer::WasResourcePurgeable(Handle) { return false; }
sLONG CPseudoResContainer::CountTypes() { return 0; }
Handle CPseudoResContainer::GetLoadedResource(OsType, sLONG) { return nullptr; }
bool CPseudoResContainer::GetResourceInfo(Handle, sLONG& outID, OsType& outType) {
  outID = -10000;
  outType = kResType_Unknown;
  return false;
}
bool CPseudoResContainer::LoadResource(Handle) { return false; }
Handle CPseudoResContainer::GetResourceList() { return nullptr; }
sWORD CPseudoResContainer::ChangedResource(Handle) { return -1; }
sWORD CPseudoResContainer::ReplaceResourceData(OsType, sLONG, const void*, sLONG, sLONG8*) { return -1; }
bool CPseudoResContainer::HasResource(OsType, sLONG) const { return false; }
sLONG CPseudoResContainer::PurgeResources(sLONG, sLONG) { return 0; }
bool CPseudoResContainer::OwnsHandle(Handle) { return false; }
bool CPseudoResContainer::IsResourceProtected(Handle) { return false; }
sWORD CPseudoResContainer::SetResourcePurgeable(OsType, sLONG, bool) { return -1; }
uWORD CPseudoResContainer::GetResourceAttributesAt(OsType, sLONG, sLONG&) { return 0; }
sWORD CPseudoResContainer::GetResourceStamp(OsType, sLONG, sLONG8& outStamp) {
  outStamp = 0;
  return -1;
}
bool CPseudoResContainer::GetResourceTime(OsType, sLONG, VTime&) { return false; }
sLONG CPseudoResContainer::CountResources() const { return 0; }
sLONG CPseudoResContainer::CountResourcesOfType(OsType) const { return 0; }
sLONG CPseudoResContainer::UniqueID(OsType, sWORD* outError) {
  if (outError) *outError = 0;
  return 0;
}
sLONG CPseudoResContainer::ReserveUniqueID(OsType, sWORD* outError) {
  if (outError) *outError = 0;
  return 0;
}
Handle CPseudoResContainer::GetDuplicateResources(PseudoResProgress, void*) { return nullptr; }
bool CPseudoResContainer::CheckIntegrity(PseudoResProgress, void*) { return false; }
bool CPseudoResContainer::RemoveAllResources() { return false; }
sLONG8 CPseudoResContainer::GetStamp() { return 0; }
OsType CPseudoResContainer::GetContainerKind() const { return MakeOsType('L', 'O', 'C', 'Q'); }
sLONG CPseudoResContainer::GetNativeFlag(sLONG) { return -1; }
bool CPseudoResContainer::SetResourceState(Handle, sLONG) { return false; }
void CPseudoResContainer::ListDamagedResources(std::vector<std::pair<OsType, sLONG>>& out) { out.clear(); }

void CPseudoResContainer::Close(bool) {
  VRefPtr<CPseudoResContainer> keep(this);  // leaving the chain may drop the last other reference
  if (VRefPtr<CPseudoResContainer> nested = fNested) {
    fNested = nullptr;
    nested->Close(true);
  }
  fClosed = true;
  if (fManager) fManager->RemoveContainer(this);
}

// --- swapping ---
namespace {

uint16_t Swap16(uint16_t v) { return uint16_t(v << 8 | v >> 8); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

void SwapWordAt(uBYTE* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  v = Swap16(v);
  std::memcpy(p, &v, 2);
}
// Swaps the 32-bit value at p; answers it in the machine's order.
uint32_t SwapLongAt(uBYTE* p, bool toNative) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  uint32_t swapped = Swap32(v);
  std::memcpy(p, &swapped, 4);
  return toNative ? swapped : v;
}

// The types whose data has a layout of integers in the machine's order: the names resource (group
// count; per group type, name count and records of a 16-bit id and 32 bytes). String lists keep
// their big-endian count wherever they are.
// Counts are read in the machine's order, so before swapping when writing. Never past the end.
void SwapResourceData(OsType type, uBYTE* p, sLONG length, bool toNative) {
  if (type == kResType_Names && length >= 4) {
    const uBYTE* end = p + length;
    uint32_t groups = SwapLongAt(p, toNative);
    p += 4;
    for (uint32_t g = 0; g < groups && end - p >= 8; ++g) {
      SwapLongAt(p, toNative);
      uint32_t names = SwapLongAt(p + 4, toNative);
      p += 8;
      for (uint32_t n = 0; n < names && end - p >= 34; ++n, p += 34) SwapWordAt(p);
    }
  }
}

}  // namespace

bool CPseudoResContainer::SwapToNative(bool needsSwap, OsType type, sLONG length, void* data) {
  if (!needsSwap || !data || length <= 0) return true;
  SwapResourceData(type, static_cast<uBYTE*>(data), length, true);
  return false;
}

bool CPseudoResContainer::SwapToStored(bool needsSwap, OsType type, sLONG length, void* data) {
  if (!needsSwap || !data || length <= 0) return true;
  SwapResourceData(type, static_cast<uBYTE*>(data), length, false);
  return false;
}

// --- shared operations ---
sWORD CPseudoResContainer::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  auto* self = const_cast<CPseudoResContainer*>(this);
  return self->ReadResource(type, id, out, outName);
}

sWORD CPseudoResContainer::ReadResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) {
  bool needsSwap = false;
  sWORD err = GetResourceData(type, id, out, &needsSwap);
  if (err == -1) {
    // A store that hands out handles only.
    Handle h = GetResource(type, id, &err);
    out.clear();
    if (!h) return err ? err : kResErr_NotFound;
    out.assign(reinterpret_cast<const uBYTE*>(*h), reinterpret_cast<const uBYTE*>(*h) + vuzorere::GetHandleSize(h));
    err = 0;
  } else if (err == 0 && needsSwap) {
    SwapToNative(true, type, sLONG(out.size()), out.data());
  }
  if (err == 0 && outName) {
    outName->Clear();
    GetResourceName(type, id, *outName);
  }
  return err;
}

sWORD CPseudoResContainer::WriteResource(OsType type, sLONG id, const void* data, size_t size, const VString* name) {
  if (size > size_t(vuzorere::kMaxHandleSize)) return -108;
  VResourceInfo info(true);
  if (name) {
    info.SetName(*name);
  } else {
    VString old;
    if (GetResourceName(type, id, old) == 0) info.SetName(old);
  }
  return WriteResourceData(data, sLONG(size), type, id, &info, nullptr, true);
}

sLONG8 CPseudoResContainer::GetResourceStamp(OsType type, sLONG id) const {
  sLONG8 stamp = 0;
  return const_cast<CPseudoResContainer*>(this)->GetResourceStamp(type, id, stamp) == 0 ? stamp : 0;
}

bool CPseudoResContainer::CopyResourcesFrom(CPseudoResContainer& source, PseudoResCopyFilter filter, void* filterData) {
  bool goOn = true;
  RemoveAllResources();
  const sLONG types = source.CountTypes();
  for (sLONG i = 1; i <= types && goOn; ++i) {
    const OsType t = source.GetTypeAt(i);
    const sLONG n = source.CountResourcesOfType(t);
    for (sLONG j = 1; j <= n && goOn; ++j) {
      Handle h = source.GetResourceAt(t, j);
      if (!h) {
        char text[64];
        auto printable = [](OsType v, int shift) { return char(int8_t(v >> shift) < 14 ? '?' : char(v >> shift)); };
        std::snprintf(text, sizeof text, "Pseudo resource ('%c%c%c%c',%d) damaged.", printable(t, 24), printable(t, 16),
                      printable(t, 8), printable(t, 0), int(j));
        ShowAlert(VString(text), 0);
        goOn = false;
        break;
      }
      sLONG id = 0;
      OsType got = 0;
      if (!source.GetResourceInfo(h, id, got) || got != t) {
        goOn = false;
        break;
      }
      Handle data = h;
      OsType type = t;
      bool copy = true;
      if (filter) copy = filter(filterData, t, id, source.IsResourceProtected(h), data, type, goOn);
      sWORD err = 0;
      if (copy && goOn) {
        VTime time;
        source.GetResourceTime(t, id, time);
        VString name;
        source.GetResourceName(t, id, name);
        VResourceInfo info(name, time);
        err = WriteResourceData(data ? *data : nullptr, data ? sLONG(vuzorere::GetHandleSize(data)) : 0, type, id, &info,
                                nullptr, true);
        if (err == 0) source.MakeResourcePurgeable(h);
      }
      if (data != h) vuzorere::DisposeHandle(data);
      if (err != 0) break;  // a write error ends this type only
    }
  }
  return goOn;
}
