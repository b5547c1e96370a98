#include "legacy/toolbox/resources/VMacResFile_resmgr.h"

#include <cstring>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/strings/VByteString.h"

namespace oldbox {

VMacResourceImpl::VMacResourceImpl(sWORD refNum) : fRefNum(refNum) { TakeFork(); }

VMacResourceImpl::VMacResourceImpl(const VString& path, sLONG permission, bool create) : fOwner(true) {
  VMacResMgr& manager = VMacResMgr::Get();
  fRefNum = manager.OpenResFile(path, permission);
  if (fRefNum == -1 && create) fRefNum = manager.CreateResFile(path, true);
  TakeFork();
}

VMacResourceImpl::VMacResourceImpl(const VPath& path, sLONG permission, bool create) : fOwner(true) {
  VText full;
  path.GetFullPath(full);
  VMacResMgr& manager = VMacResMgr::Get();
  fRefNum = manager.OpenResFile(full, permission);
  if (fRefNum == -1 && create) fRefNum = manager.CreateResFile(full, true);
  TakeFork();
}

void VMacResourceImpl::TakeFork() {
  if (fRefNum == -1) return;
  fFork = VMacResMgr::Get().GetFork(fRefNum);
  if (fFork) fFork->SetSwapProc(FlipResource);
}

VMacResourceImpl::~VMacResourceImpl() {
  VMacResMgr& manager = VMacResMgr::Get();
  manager.ReleaseFork(fFork);
  if (fOwner && fRefNum != -1) manager.CloseResFile(fRefNum);
}

VHandle VMacResourceImpl::GetResource(uLONG type, sWORD id, bool* outCopy) {
  if (outCopy) *outCopy = false;
  return fFork ? VMacResMgr::Get().GetResource(type, id) : nullptr;
}

VHandle VMacResourceImpl::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  const sWORD id = GetNamedResourceID(type, name);
  return id == -1 ? nullptr : GetResource(type, id, outCopy);
}

VHandle VMacResourceImpl::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  const sWORD id = GetNamedResourceID(type, pname);
  return id == -1 ? nullptr : GetResource(type, id, outCopy);
}

VHandle VMacResourceImpl::GetNamedResource(uLONG type, const VString& name, bool* outCopy) {
  sWORD id = -1;
  const bool numeric = ResourceIdFromName(name, &id);
  if (!numeric) id = GetNamedResourceID(type, name);
  return id == -1 && !numeric ? nullptr : GetResource(type, id, outCopy);
}

sWORD VMacResourceImpl::GetResourceID(VHandle resource) {
  sWORD id = 0;
  if (!fFork || VMacResMgr::Get().GetResInfo(resource, nullptr, &id, nullptr) != kMacResOK) return 0;
  return id;
}

sWORD VMacResourceImpl::GetIndResourceID(uLONG type, sWORD index) {
  if (!fFork) return -1;
  VMacResMgr& manager = VMacResMgr::Get();
  VHandle handle = manager.GetIndResource(type, index);
  if (!handle) return -1;
  sWORD id = -1;
  manager.GetResInfo(handle, nullptr, &id, nullptr);
  manager.ReleaseResource(handle);
  return id;
}

sWORD VMacResourceImpl::GetNamedResourceID(uLONG type, const uBYTE* pname) {
  if (!fFork || !pname) return -1;
  VMacResMgr& manager = VMacResMgr::Get();
  VMacStr<255> name;
  name.FromPString(pname, kCharSetMac);
  VHandle handle = manager.GetNamedResource(type, name);
  if (!handle) return -1;
  sWORD id = -1;
  manager.GetResInfo(handle, nullptr, &id, nullptr);
  manager.ReleaseResource(handle);
  return id;
}

sWORD VMacResourceImpl::GetNamedResourceID(uLONG type, const char* name) {
  if (!name) return -1;
  VMacStr<255> text;
  text.SetCString(name, kCharSetAnsi);
  return GetNamedResourceID(type, text);
}

sWORD VMacResourceImpl::GetNamedResourceID(uLONG type, const VString& name) {
  uBYTE pname[256];
  name.ToPString(pname, 255, kCharSetMac);
  return GetNamedResourceID(type, pname);
}

VArrayLong* VMacResourceImpl::GetResourceTypes() {
  if (!fFork) return nullptr;
  VMacResMgr& manager = VMacResMgr::Get();
  const sLONG count = manager.CountTypes();
  auto* types = new VArrayLong(count);
  for (sLONG i = count; i >= 1; --i) types->SetElement(i, sLONG(manager.GetIndType(i)));
  return types;
}

sWORD VMacResourceImpl::GetUniqueID(uLONG type) { return fFork ? VMacResMgr::Get().UniqueID(type) : sWORD(-1); }

VArrayString* VMacResourceImpl::GetResourceNames(uLONG type) {
  if (!fFork) return nullptr;
  VMacResMgr& manager = VMacResMgr::Get();
  const sLONG count = manager.CountResources(type);
  auto* names = new VArrayString(count);
  for (sLONG i = 1; i <= count; ++i) {
    VHandle handle = manager.GetIndResource(type, i);
    if (!handle) continue;
    uBYTE name[256] = {};
    manager.GetResInfo(handle, nullptr, nullptr, name);
    manager.ReleaseResource(handle);
    auto* text = new VMacStr<255>;
    text->FromPString(name, kCharSetMac);
    names->SetStringPtr(text, i);
  }
  return names;
}

VArrayWord* VMacResourceImpl::GetResourceIDs(uLONG type) {
  if (!fFork) return nullptr;
  VMacResMgr& manager = VMacResMgr::Get();
  const sLONG count = manager.CountResources(type);
  auto* ids = new VArrayWord(count);
  for (sLONG i = 1; i <= count; ++i) {
    VHandle handle = manager.GetIndResource(type, i);
    if (!handle) continue;
    sWORD id = 0;
    manager.GetResInfo(handle, nullptr, &id, nullptr);
    manager.ReleaseResource(handle);
    ids->SetElement(i, id);
  }
  return ids;
}

void VMacResourceImpl::ReleaseResource(uLONG type, sWORD id) {
  if (!fFork) return;
  if (VHandle handle = VMacResMgr::Get().GetResource(type, id)) VMacResMgr::Get().ReleaseResource(handle);
}

void VMacResourceImpl::ReleaseResource(VHandle resource) {
  if (fFork) VMacResMgr::Get().ReleaseResource(resource);
}

VHandle VMacResourceImpl::GetIndResource(uLONG type, sWORD index, bool* outCopy) {
  if (outCopy) *outCopy = false;
  return fFork ? VMacResMgr::Get().GetIndResource(type, index) : nullptr;
}

void VMacResourceImpl::GetResourceName(VString& out, uLONG type, sWORD id) {
  out.SetEmpty(false);
  if (!fFork) return;
  VMacResMgr& manager = VMacResMgr::Get();
  VHandle handle = manager.GetResource(type, id);
  if (!handle) return;
  uBYTE name[256] = {};
  manager.GetResInfo(handle, nullptr, nullptr, name);
  out.FromPString(name, kCharSetMac);
  manager.ReleaseResource(handle);
}

void VMacResourceImpl::GetResourceName(VString& out, VHandle resource) {
  out.SetEmpty(false);
  if (!fFork) return;
  uBYTE name[256] = {};
  if (VMacResMgr::Get().GetResInfo(resource, nullptr, nullptr, name) == kMacResOK) out.FromPString(name, kCharSetMac);
}

sWORD VMacResourceImpl::CountResources(uLONG type) {
  return fFork ? sWORD(VMacResMgr::Get().CountResources(type)) : sWORD(0);
}

char* VMacResourceImpl::LockResource(VHandle resource) {
  return fFork && resource ? VMemoryMgr::Get()->LockHandle(resource) : nullptr;
}

void VMacResourceImpl::UnlockResource(VHandle resource) {
  if (fFork && resource) VMemoryMgr::Get()->UnlockHandle(resource);
}

sLONG VMacResourceImpl::GetResourceSize(VHandle resource) {
  return fFork && resource ? VMemoryMgr::Get()->GetHandleSize(resource) : 0;
}

bool VMacResourceImpl::SetResourceSize(VHandle resource, sLONG size) {
  if (!fFork || !resource || !VMemoryMgr::Get()->SetHandleSize(resource, size)) return false;
  VMacResMgr::Get().ChangedResource(resource);
  return true;
}

VHandle VMacResourceImpl::DetachResource(VHandle resource) {
  if (!fFork) return nullptr;
  VMacResMgr& manager = VMacResMgr::Get();
  manager.DetachResource(resource);
  return manager.ResError() == kMacResOK ? resource : nullptr;
}

sLONG VMacResourceImpl::GetResourceSize(uLONG type, sWORD id) {
  if (!fFork) return -1;
  VMacResMgr& manager = VMacResMgr::Get();
  VHandle handle = manager.GetResource(type, id);
  if (!handle) return -1;
  sLONG size = -1;
  manager.GetResourceSizeOnDisk(handle, &size);
  manager.ReleaseResource(handle);
  return size;
}

bool VMacResourceImpl::ResourceExists(uLONG type, sWORD id) {
  if (!fFork) return false;
  VHandle handle = VMacResMgr::Get().GetResource(type, id);
  if (!handle) return false;
  VMacResMgr::Get().ReleaseResource(handle);
  return true;
}

void VMacResourceImpl::BeginUse() {
  if (!fFork) return;
  fSavedFiles.push_back(VMacResMgr::Get().CurResFile());
  VMacResMgr::Get().UseResFile(fRefNum);
}

void VMacResourceImpl::EndUse() {
  if (!fFork || fSavedFiles.empty()) return;
  const sWORD saved = fSavedFiles.back();
  fSavedFiles.pop_back();
  if (saved != -1) VMacResMgr::Get().UseResFile(saved);
}

ResourceFlipProc VMacResourceImpl::SetSwapProc(ResourceFlipProc proc) {
  return fFork ? fFork->SetSwapProc(proc) : proc;
}

}  // namespace oldbox
