#include "legacy/toolbox/resources/VDesignResFile.h"

#include <cstring>
#include <new>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/resources/VResourceName.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

namespace {

constexpr sWORD kDesignServiceAdd = 310;
constexpr sWORD kDesignServiceRelease = 314;
constexpr sWORD kDesignServiceDetach = 315;
constexpr sWORD kDesignServiceChanged = 316;
constexpr sWORD kDesignServiceLock = 322;
constexpr sWORD kDesignServiceTypes = 326;
constexpr sWORD kDesignServiceFlush = 348;
constexpr sWORD kDesignServiceMakeCurrent = 384;
constexpr sWORD kDesignServiceUniqueID = 392;
constexpr sLONG kDesignNameLimit = 80;

QzHostCallBlock DesignBlock(sWORD store) {
  QzHostCallBlock block{};
  block.param1 = store;
  return block;
}

}  // namespace

VDesignResFile::VDesignResFile(sWORD store, sWORD chainFileRef) : fStore(store), fChainFileRef(chainFileRef) {}

IEngineDelegate* VDesignResFile::Delegate() const { return IsClosed() ? nullptr : VEngine::GetEngineDelegate(); }

sWORD VDesignResFile::CallService(sWORD service, QzHostCallBlock& block) const {
  EngineCallbackEntryProc entry = VEngine::GetCallbackEntry();
  if (!entry) return block.error = -1;
  entry(sWORD(-service), &block);
  return block.error;
}

VHandle VDesignResFile::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  return GetNamedResource(type, VResourceName(name, kCharSetMac), outCopy);
}

VHandle VDesignResFile::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  return GetNamedResource(type, VResourceName(pname, kCharSetMac), outCopy);
}

VHandle VDesignResFile::GetNamedResource(uLONG type, const VString& name, bool* outCopy) {
  if (outCopy) *outCopy = true;
  IEngineDelegate* delegate = Delegate();
  VHandle h = nullptr;
  if (delegate) delegate->GetNamedResource(fStore, type, name, &h);
  return h;
}

VHandle VDesignResFile::GetResource(uLONG type, sWORD id, bool* outCopy) {
  if (outCopy) *outCopy = true;
  IEngineDelegate* delegate = Delegate();
  VHandle h = nullptr;
  if (delegate && delegate->GetResource(fStore, type, id, &h) != 0) h = nullptr;
  return h;
}

sWORD VDesignResFile::GetResourceID(VHandle resource) {
  IEngineDelegate* delegate = Delegate();
  sWORD id = 0;
  if (!delegate || delegate->GetResourceInfo(resource, nullptr, &id, nullptr, nullptr) != 0) return 0;
  return id;
}

sWORD VDesignResFile::GetIndResourceID(uLONG type, sWORD index) {
  IEngineDelegate* delegate = Delegate();
  VHandle h = nullptr;
  if (!delegate || delegate->GetIndResource(fStore, type, index, &h) != 0) return 0;
  sWORD id = 0;
  return delegate->GetResourceInfo(h, nullptr, &id, nullptr, nullptr) == 0 ? id : sWORD(0);
}

sWORD VDesignResFile::GetNamedResourceID(uLONG type, const uBYTE* pname) {
  return GetNamedResourceID(type, VResourceName(pname, kCharSetMac));
}

sWORD VDesignResFile::GetNamedResourceID(uLONG type, const char* name) {
  return GetNamedResourceID(type, VResourceName(name, kCharSetMac));
}

sWORD VDesignResFile::GetNamedResourceID(uLONG type, const VString& name) {
  IEngineDelegate* delegate = Delegate();
  sWORD id = 0;
  if (!delegate || delegate->GetNamedResourceID(fStore, type, name, &id) != 0) return 0;
  return id;
}

VArrayLong* VDesignResFile::GetResourceTypes() {
  if (IsClosed()) return nullptr;
  QzHostCallBlock block = DesignBlock(fStore);
  if (CallService(kDesignServiceTypes, block) != 0 || !block.handle) return nullptr;
  auto h = static_cast<VHandle>(block.handle);
  const sLONG count = sLONG(vuzorere::GetHandleSize(h) / 4);
  vuzorere::HLock(h);
  std::vector<sLONG> types(static_cast<size_t>(count));
  if (count > 0) std::memcpy(types.data(), *h, size_t(count) * 4);
  vuzorere::HUnlock(h);
  vuzorere::DisposeHandle(h);
  auto* array = new (std::nothrow) VArrayLong;
  if (array) array->SetFromBuffer(types.data(), count);
  return array;
}

sWORD VDesignResFile::GetUniqueID(uLONG type) {
  if (IsClosed()) return 0;
  QzHostCallBlock block = DesignBlock(fStore);
  block.long1 = int32_t(type);
  return CallService(kDesignServiceUniqueID, block) == 0 ? sWORD(block.long2) : sWORD(0);
}

VArrayString* VDesignResFile::GetResourceNames(uLONG type) {
  IEngineDelegate* delegate = Delegate();
  if (!delegate) return nullptr;
  std::vector<sWORD> ids;
  delegate->GetResourceIDs(fStore, type, ids);
  auto* array = new (std::nothrow) VArrayString;
  if (!array) return nullptr;
  for (sWORD id : ids) {
    auto* text = new (std::nothrow) VText;
    if (!text) continue;
    delegate->GetResourceName(fStore, type, id, *text);
    array->AppendStringPtr(text, false);
  }
  return array;
}

VArrayWord* VDesignResFile::GetResourceIDs(uLONG type) {
  IEngineDelegate* delegate = Delegate();
  if (!delegate) return nullptr;
  std::vector<sWORD> ids;
  delegate->GetResourceIDs(fStore, type, ids);
  auto* array = new (std::nothrow) VArrayWord;
  if (array) array->SetFromBuffer(ids.data(), sLONG(ids.size()));
  return array;
}

void VDesignResFile::ReleaseResource(uLONG, sWORD) {}

void VDesignResFile::ReleaseResource(VHandle resource) {
  if (IsClosed() || !resource) return;
  ForgetStringListHandle(resource);
  QzHostCallBlock block = DesignBlock(fStore);
  block.handle = resource;
  CallService(kDesignServiceRelease, block);
}

VHandle VDesignResFile::GetIndResource(uLONG type, sWORD index, bool* outCopy) {
  if (outCopy) *outCopy = true;
  IEngineDelegate* delegate = Delegate();
  VHandle h = nullptr;
  if (delegate && delegate->GetIndResource(fStore, type, index, &h) != 0) h = nullptr;
  return h;
}

void VDesignResFile::GetResourceName(VString& out, uLONG type, sWORD id) {
  if (IEngineDelegate* delegate = Delegate()) delegate->GetResourceName(fStore, type, id, out);
}

void VDesignResFile::GetResourceName(VString& out, VHandle resource) {
  IEngineDelegate* delegate = Delegate();
  if (!delegate || !resource || delegate->GetResourceInfo(resource, nullptr, nullptr, &out, nullptr) != 0) out.Clear();
}

bool VDesignResFile::IsOpen() { return fStore != -1 && fChainFileRef != -1; }

sWORD VDesignResFile::CountResources(uLONG type) {
  IEngineDelegate* delegate = Delegate();
  sLONG count = 0;
  if (!delegate || delegate->CountResources(fStore, type, &count) != 0) return 0;
  return sWORD(count);
}

char* VDesignResFile::LockResource(VHandle resource) {
  if (IsClosed() || !resource) return nullptr;
  QzHostCallBlock block = DesignBlock(fStore);
  block.flag = 1;
  block.handle = resource;
  CallService(kDesignServiceLock, block);
  return *resource;
}

void VDesignResFile::UnlockResource(VHandle resource) {
  if (IsClosed() || !resource) return;
  QzHostCallBlock block = DesignBlock(fStore);
  block.flag = 0;
  block.handle = resource;
  CallService(kDesignServiceLock, block);
}

sLONG VDesignResFile::GetResourceSize(VHandle resource) {
  return resource ? sLONG(vuzorere::GetHandleSize(resource)) : 0;
}

bool VDesignResFile::SetResourceSize(VHandle resource, sLONG size) {
  if (!resource || size < 0) return false;
  const int8_t state = vuzorere::HGetState(resource);
  vuzorere::HUnlock(resource);
  vuzorere::SetHandleSize(resource, size);
  vuzorere::HLock(resource);
  vuzorere::HSetState(resource, state);
  return vuzorere::GetHandleSize(resource) >= size;
}

VHandle VDesignResFile::DetachResource(VHandle resource) {
  if (IsClosed() || !resource) return nullptr;
  QzHostCallBlock block = DesignBlock(fStore);
  block.handle = resource;
  if (CallService(kDesignServiceDetach, block) != 0) return nullptr;
  ForgetStringListHandle(resource);
  return resource;
}

sLONG VDesignResFile::GetResourceSize(uLONG type, sWORD id) {
  IEngineDelegate* delegate = Delegate();
  if (!delegate) return 0;
  const sLONG size = delegate->GetResourceSize(fStore, type, id, nullptr);
  return size < 0 ? 0 : size;
}

bool VDesignResFile::ResourceExists(uLONG type, sWORD id) {
  VHandle h = GetResource(type, id, nullptr);
  if (!h) return false;
  ReleaseResource(h);
  return true;
}

void VDesignResFile::BeginUse() {
  if (IsClosed()) return;
  QzHostCallBlock block = DesignBlock(fStore);
  CallService(kDesignServiceMakeCurrent, block);
  fSavedStores.Push(fStore);
}

void VDesignResFile::EndUse() {
  if (fSavedStores.GetCount() == 0) return;
  QzHostCallBlock block = DesignBlock(fSavedStores.Pop());
  CallService(kDesignServiceMakeCurrent, block);
}

sWORD VDesignResFile::AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) {
  if (IsClosed() || size < 0 || (size > 0 && !data)) return -1;
  QzHostCallBlock block = DesignBlock(fStore);
  block.long1 = int32_t(type);
  block.long2 = id;
  block.flag = id == -1 ? 1 : 0;
  if (name) {
    name->ToPString(block.name, 255, kCharSetMac);
    if (block.name[0] > kDesignNameLimit) block.name[0] = uBYTE(kDesignNameLimit);
  }
  VHandle h = vuzorere::NewHandle(size);
  if (!h) return -1;
  if (size > 0) std::memcpy(*h, data, size_t(size));
  block.handle = h;
  if (CallService(kDesignServiceAdd, block) != 0) {
    vuzorere::DisposeHandle(h);
    return -1;
  }
  ForgetMissingStringList();
  return sWORD(block.long2);
}

bool VDesignResFile::RemoveResource(VHandle resource) {
  IEngineDelegate* delegate = Delegate();
  uLONG type = 0;
  sWORD id = 0;
  if (!delegate || delegate->GetResourceInfo(resource, &type, &id, nullptr, nullptr) != 0) return false;
  ForgetStringListHandle(resource);
  return delegate->RemoveResource(fStore, type, id) == 0;
}

bool VDesignResFile::RemoveResource(uLONG type, sWORD id) {
  IEngineDelegate* delegate = Delegate();
  return delegate && delegate->RemoveResource(fStore, type, id) == 0;
}

bool VDesignResFile::RemoveNamedResource(uLONG type, const VString& name) {
  IEngineDelegate* delegate = Delegate();
  sWORD id = 0;
  if (!delegate || delegate->GetNamedResourceID(fStore, type, name, &id) != 0) return false;
  return delegate->RemoveResource(fStore, type, id) == 0;
}

sLONG VDesignResFile::Flush() {
  if (IsClosed()) return 401;
  QzHostCallBlock block = DesignBlock(fStore);
  CallService(kDesignServiceFlush, block);
  return 0;
}

void VDesignResFile::ChangedResource(VHandle resource) {
  if (IsClosed() || !resource) return;
  QzHostCallBlock block = DesignBlock(fStore);
  block.handle = resource;
  CallService(kDesignServiceChanged, block);
}

bool VDesignResFile::RemoveResources(uLONG type) {
  IEngineDelegate* delegate = Delegate();
  if (!delegate) return false;
  delegate->RemoveResources(fStore, type);
  return true;
}

void VDesignResFile::SetResourceName(uLONG type, sWORD id, const VString& name) {
  if (IEngineDelegate* delegate = Delegate()) delegate->SetResourceName(fStore, type, id, name);
}

}  // namespace oldbox
