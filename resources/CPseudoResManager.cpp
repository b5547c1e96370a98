#include "resources/CPseudoResManager.h"

#include <algorithm>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;
using vuzorere::Handle;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
constexpr OsType kKindStructure = MakeOsType('B', 'A', 'S', '5');
}  // namespace

CPseudoResManager::CPseudoResManager() = default;

CPseudoResManager::~CPseudoResManager() {
  Lock lock(fLock);
  for (CPseudoResContainer* c : fRegistered) c->DetachFromManager();
  for (auto& c : fChain) c->DetachFromManager();
  fRegistered.clear();
  fCurrent = fMain = nullptr;
  auto chain = std::move(fChain);
  fChain.clear();
}

CPseudoResManager* CreatePseudoResManager() { return new CPseudoResManager; }

VRefPtr<CPseudoResContainer> CPseudoResManager::OpenDBQz(const VString&, CDBQzBase* base, bool readOnly) {
  if (!base || base->IsClosed()) return nullptr;
  return VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base, readOnly || !base->IsStructureWritable()));
}

CPseudoResContainer* CPseudoResManager::OpenFileContainer(const std::string& path, sWORD* outError) {
  auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, true, this));
  sWORD err = file->Open(true, true);
  if (outError) *outError = err;
  if (err != 0) return nullptr;
  return file.Get();  // the chain holds it
}

// --- chain ---

void CPseudoResManager::PushContainer(CPseudoResContainer* container) {
  if (!container) return;
  Lock lock(fLock);
  VRefPtr<CPseudoResContainer> keep(container);
  std::erase_if(fChain, [&](const auto& c) { return c.Get() == container; });
  fChain.insert(fChain.begin(), keep);
  fCurrent = container;
  container->AttachToManager(this);
  if (std::find(fRegistered.begin(), fRegistered.end(), container) == fRegistered.end()) fRegistered.push_back(container);
  CDBQzBase::NoteResourceChange();
}

void CPseudoResManager::RemoveContainer(CPseudoResContainer* container) {
  Lock lock(fLock);
  auto it = std::find_if(fChain.begin(), fChain.end(), [&](const auto& c) { return c.Get() == container; });
  if (it == fChain.end()) return;
  VRefPtr<CPseudoResContainer> keep = *it;  // released when the chain is consistent again
  if (fCurrent == container) {
    auto next = it + 1;
    fCurrent = next != fChain.end() ? next->Get() : (it != fChain.begin() ? (it - 1)->Get() : nullptr);
  }
  if (fMain == container) fMain = nullptr;
  fChain.erase(it);
  CDBQzBase::NoteResourceChange();
}

void CPseudoResManager::SetCurrentContainer(CPseudoResContainer* container) {
  Lock lock(fLock);
  if (!container) {
    fCurrent = nullptr;
    return;
  }
  for (const auto& c : fChain)
    if (c.Get() == container) fCurrent = container;
}

void CPseudoResManager::SetMainContainer(CPseudoResContainer* container) {
  fMain = container;
  if (!container) return;
  container->SetKind(kKindStructure);
  Lock lock(fLock);
  if (std::none_of(fChain.begin(), fChain.end(), [&](const auto& c) { return c.Get() == container; }))
    PushContainer(container);
}

void CPseudoResManager::AddContainer(CPseudoResContainer* container) {
  if (!container) return;
  Lock lock(fLock);
  if (std::none_of(fChain.begin(), fChain.end(), [&](const auto& c) { return c.Get() == container; }))
    PushContainer(container);
}

void CPseudoResManager::CloseAll(bool save) {
  std::vector<VRefPtr<CPseudoResContainer>> chain;
  {
    Lock lock(fLock);
    chain = fChain;
  }
  for (auto& c : chain) c->Close(save);
  Lock lock(fLock);
  fChain.clear();
  fCurrent = fMain = nullptr;
  fLockOwner = nullptr;
  fLockContext = nullptr;
  CDBQzBase::NoteResourceChange();
}

CDBQzBaseContext* CPseudoResManager::GetDesignLockOwner() {
  Lock lock(fLock);
  CDBQzBase* base = fMain ? fMain->GetBase() : nullptr;
  if (fLockOwner && fLockOwner->GetBase() != base) fLockOwner = nullptr;
  if (!fLockOwner && base) {
    if (!fLockContext) fLockContext = CDBQzContext::New();
    fLockOwner = fLockContext->RetainBaseContext(base);
  }
  return fLockOwner.Get();
}

void CPseudoResManager::RegisterContainer(CPseudoResContainer* container) {
  Lock lock(fLock);
  if (std::find(fRegistered.begin(), fRegistered.end(), container) == fRegistered.end()) fRegistered.push_back(container);
}

CPseudoResContainer* CPseudoResManager::GetStore(sLONG number) const {
  const sWORD low = sWORD(uWORD(uLONG(number) & 0xFFFF));
  Lock lock(fLock);
  if (low == 0) return fMain ? fMain : fCurrent ? fCurrent : fChain.empty() ? nullptr : fChain.front().Get();
  if (low < 0) return nullptr;
  // The program-wide place numbers, which stay while a store is open; only this manager's.
  CPseudoResContainer* store = GetPseudoResContainerAt(low);
  return store && std::find(fRegistered.begin(), fRegistered.end(), store) != fRegistered.end() ? store : nullptr;
}

sLONG CPseudoResManager::GetStoreNumber(const CPseudoResContainer* container) const {
  Lock lock(fLock);
  if (!container || std::find(fRegistered.begin(), fRegistered.end(), container) == fRegistered.end()) return -1;
  return container->GetPlaceNumber() > 0 ? container->GetPlaceNumber() : -1;
}

void CPseudoResManager::UnregisterContainer(CPseudoResContainer* container) {
  Lock lock(fLock);
  std::erase(fRegistered, container);
  UnregisterServerReference(container);
}

void CPseudoResManager::RegisterServerReference(sWORD reference, CPseudoResContainer* container) {
  Lock lock(fLock);
  fServerReferences[reference] = container;
}

void CPseudoResManager::UnregisterServerReference(CPseudoResContainer* container) {
  Lock lock(fLock);
  std::erase_if(fServerReferences, [&](const auto& entry) { return entry.second == container; });
}

CPseudoResContainer* CPseudoResManager::FindServerReference(sWORD reference) const {
  Lock lock(fLock);
  auto it = fServerReferences.find(reference);
  return it == fServerReferences.end() ? nullptr : it->second;
}

std::vector<VRefPtr<CPseudoResContainer>> CPseudoResManager::SearchOrder() const {
  Lock lock(fLock);
  auto it = std::find_if(fChain.begin(), fChain.end(), [&](const auto& c) { return c.Get() == fCurrent; });
  return std::vector<VRefPtr<CPseudoResContainer>>(it, fChain.end());
}

// --- searches ---

Handle CPseudoResManager::GetResource(OsType type, sLONG id, sWORD* outError) {
  Lock lock(fLock);
  sWORD err = kResErr_NotFound;
  for (const auto& c : SearchOrder())
    if (Handle h = c->GetResource(type, id, &err)) {
      if (outError) *outError = 0;
      return h;
    }
  if (outError) *outError = err;
  return nullptr;
}

bool CPseudoResManager::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, sWORD* outError, VString* outName) {
  Lock lock(fLock);
  sWORD err = kResErr_NotFound;
  for (const auto& c : SearchOrder()) {
    sWORD e = c->GetResource(type, id, out, outName);
    if (e == 0) {
      if (outError) *outError = 0;
      return true;
    }
    if (e != kResErr_NotFound) err = e;
  }
  out.clear();
  if (outError) *outError = err;
  return false;
}

sWORD CPseudoResManager::GetResourceName(OsType type, sLONG id, VString& outName) {
  Lock lock(fLock);
  outName.Clear();
  for (const auto& c : SearchOrder())
    if (c->GetResourceName(type, id, outName) != kResErr_NotFound) return 0;
  return kResErr_NotFound;
}

sLONG CPseudoResManager::GetResourceIDByName(OsType type, const VString& name) {
  Lock lock(fLock);
  for (const auto& c : SearchOrder())
    if (sLONG id = c->GetResourceIDByName(type, name)) return id;
  return 0;
}

sWORD CPseudoResManager::SetResourceName(OsType type, sLONG id, const VString& name) {
  Lock lock(fLock);
  for (const auto& c : SearchOrder())
    if (c->HasResource(type, id)) return c->SetResourceName(type, id, name);
  return kResErr_NotFound;
}

sLONG CPseudoResManager::GetResourceSize(OsType type, sLONG id) {
  Lock lock(fLock);
  sLONG size = -1;
  for (const auto& c : SearchOrder()) {
    size = c->GetResourceSize(type, id);
    if (size >= 0) return size;
  }
  return size;
}

sWORD CPseudoResManager::ApplyToResource(OsType type, sLONG id, IPseudoResFunctor& functor) {
  Lock lock(fLock);
  for (const auto& c : SearchOrder())
    if (sWORD err = c->ApplyToResource(type, id, functor); err != kResErr_NotFound) return err;
  return kResErr_NotFound;
}

CPseudoResContainer* CPseudoResManager::FindContainerOf(OsType type, sLONG id) const {
  Lock lock(fLock);
  for (const auto& c : SearchOrder())
    if (c->HasResource(type, id)) return c.Get();
  return nullptr;
}

Handle CPseudoResManager::GetLoadedResource(OsType type, sLONG id) {
  Lock lock(fLock);
  CPseudoResContainer* c = FindContainerOf(type, id);
  return c ? c->GetLoadedResource(type, id) : nullptr;
}

sWORD CPseudoResManager::RemoveResource(OsType type, sLONG id) {
  Lock lock(fLock);
  CPseudoResContainer* c = FindContainerOf(type, id);
  return c ? c->RemoveResource(type, id) : kResErr_NotFound;
}

sWORD CPseudoResManager::GetResourceStamp(OsType type, sLONG id, sLONG8& outStamp) {
  Lock lock(fLock);
  outStamp = 0;
  CPseudoResContainer* c = FindContainerOf(type, id);
  return c ? c->GetResourceStamp(type, id, outStamp) : kResErr_NoSuchHandle;
}

sLONG8 CPseudoResManager::GetResourceStamp(OsType type, sLONG id, const CPseudoResContainer** outContainer) {
  Lock lock(fLock);
  CPseudoResContainer* c = FindContainerOf(type, id);
  if (outContainer) *outContainer = c;
  sLONG8 stamp = 0;
  if (!c || c->GetResourceStamp(type, id, stamp) != 0) return kResErr_NoSuchHandle;
  return stamp;
}

bool CPseudoResManager::GetResourceTime(OsType type, sLONG id, VTime& outTime) {
  Lock lock(fLock);
  CPseudoResContainer* c = FindContainerOf(type, id);
  return c && c->GetResourceTime(type, id, outTime);
}

// --- current container ---

sWORD CPseudoResManager::WriteResource(Handle h, OsType type, sLONG id, bool flag) {
  return fCurrent ? fCurrent->AddResource(h, type, id, nullptr, flag) : kResErr_NoCurrentContainer;
}

sWORD CPseudoResManager::WriteResource(OsType type, sLONG id, const void* data, size_t size, const VString* name) {
  return fCurrent ? fCurrent->WriteResource(type, id, data, size, name) : kResErr_NoCurrentContainer;
}

std::vector<sLONG> CPseudoResManager::GetResourceIDs(OsType type) const {
  return fCurrent ? fCurrent->GetResourceIDs(type) : std::vector<sLONG>();
}

sLONG CPseudoResManager::CountResourcesOfType(OsType type) const {
  return fCurrent ? fCurrent->CountResourcesOfType(type) : 0;
}

// --- by handle ---

CPseudoResContainer* CPseudoResManager::FindContainerOfHandle(Handle h) {
  if (!h) return nullptr;
  Lock lock(fLock);
  for (CPseudoResContainer* c : fRegistered)
    if (c->OwnsHandle(h)) return c;
  return nullptr;
}

template <class F>
bool CPseudoResManager::ForOwnerOf(Handle h, F f) {
  Lock lock(fLock);
  CPseudoResContainer* c = FindContainerOfHandle(h);
  return c && f(c);
}

sWORD CPseudoResManager::ChangedResource(Handle h) {
  sWORD err = kResErr_NoSuchHandle;
  ForOwnerOf(h, [&](CPseudoResContainer* c) { return (err = c->ChangedResource(h)), true; });
  return err;
}

bool CPseudoResManager::LoadResource(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->LoadResource(h); });
}
bool CPseudoResManager::LockResource(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->LockResource(h); });
}
bool CPseudoResManager::UnlockResource(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->UnlockResource(h); });
}
bool CPseudoResManager::MakeResourceNonPurgeable(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->MakeResourceNonPurgeable(h); });
}
bool CPseudoResManager::DetachResource(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->DetachResource(h); });
}
bool CPseudoResManager::SetHandleEntryFlag(Handle h) {
  return ForOwnerOf(h, [h](CPseudoResContainer* c) { return c->MakeResourcePurgeable(h); });
}

bool CPseudoResManager::GetResourceInfo(Handle h, sLONG& outID, OsType& outType) {
  Lock lock(fLock);
  if (CPseudoResContainer* c = FindContainerOfHandle(h)) return c->GetResourceInfo(h, outID, outType);
  outID = -10000;
  outType = kResType_Unknown;
  return false;
}

sLONG CPseudoResManager::PurgeMemory(sLONG amount) {
  Lock lock(fLock);
  const sLONG8 target = sLONG8(amount) * 4;
  sLONG8 freed = 0;
  for (sLONG level : {1, 2, 32000}) {
    if (freed >= target) break;
    for (CPseudoResContainer* c : fRegistered) freed += c->PurgeResources(sLONG(std::min<sLONG8>(target - freed, 0x7FFFFFFF)), level);
  }
  return sLONG(std::min<sLONG8>(freed, 0x7FFFFFFF));
}
