#pragma once
// Resource-fork files behind the resource file interface, through the toolbox's own Resource
// Manager: lookups start at the manager's current file and go on towards the oldest open one,
// and every change is refused (a resized resource is only marked changed, and reaches the file
// when it is released or detached).
#include <vector>

#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

class VPath;

class VMacResourceImpl : public VObject {
 public:
  // A file the manager has open; the object does not close it.
  explicit VMacResourceImpl(sWORD refNum);
  // Opened (created when asked and missing) and closed again by the object; the file becomes
  // the manager's current one.
  VMacResourceImpl(const VString& path, sLONG permission, bool create);
  VMacResourceImpl(const VPath& path, sLONG permission, bool create);
  ~VMacResourceImpl() override;
  VMacResourceImpl(const VMacResourceImpl&) = delete;
  VMacResourceImpl& operator=(const VMacResourceImpl&) = delete;

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy);
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy);
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy);
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy);
  sWORD GetResourceID(VHandle resource);
  sWORD GetIndResourceID(uLONG type, sWORD index);
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname);
  sWORD GetNamedResourceID(uLONG type, const char* name);
  sWORD GetNamedResourceID(uLONG type, const VString& name);
  VArrayLong* GetResourceTypes();
  sWORD GetUniqueID(uLONG type);
  VArrayString* GetResourceNames(uLONG type);
  VArrayWord* GetResourceIDs(uLONG type);
  void ReleaseResource(uLONG type, sWORD id);
  void ReleaseResource(VHandle resource);
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy);
  void GetResourceName(VString& out, uLONG type, sWORD id);
  void GetResourceName(VString& out, VHandle resource);
  bool IsOpen() const { return fFork && fFork->IsLoaded(); }
  sWORD CountResources(uLONG type);
  char* LockResource(VHandle resource);
  void UnlockResource(VHandle resource);
  sLONG GetResourceSize(VHandle resource);
  bool SetResourceSize(VHandle resource, sLONG size);
  VHandle DetachResource(VHandle resource);
  sLONG GetResourceSize(uLONG type, sWORD id);
  bool ResourceExists(uLONG type, sWORD id);
  void BeginUse();
  void EndUse();
  ResourceFlipProc SetSwapProc(ResourceFlipProc proc);
  sWORD GetRefNum() const { return fRefNum; }

 private:
  void TakeFork();

  sWORD fRefNum = -1;
  std::vector<sWORD> fSavedFiles;
  bool fOwner = false;
  VMacRsrcFork* fFork = nullptr;
};

// The interface's reading operations over the implementation, for either base.
template <class Base>
class VMacResFileOf : public Base {
 public:
  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override {
    return fImpl.GetNamedResource(type, name, outCopy);
  }
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override {
    return fImpl.GetNamedResource(type, pname, outCopy);
  }
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override {
    return fImpl.GetNamedResource(type, name, outCopy);
  }
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override { return fImpl.GetResource(type, id, outCopy); }
  sWORD GetResourceID(VHandle resource) override { return fImpl.GetResourceID(resource); }
  sWORD GetIndResourceID(uLONG type, sWORD index) override { return fImpl.GetIndResourceID(type, index); }
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override { return fImpl.GetNamedResourceID(type, pname); }
  sWORD GetNamedResourceID(uLONG type, const char* name) override { return fImpl.GetNamedResourceID(type, name); }
  sWORD GetNamedResourceID(uLONG type, const VString& name) override { return fImpl.GetNamedResourceID(type, name); }
  VArrayLong* GetResourceTypes() override { return fImpl.GetResourceTypes(); }
  sWORD GetUniqueID(uLONG type) override { return fImpl.GetUniqueID(type); }
  VArrayString* GetResourceNames(uLONG type) override { return fImpl.GetResourceNames(type); }
  VArrayWord* GetResourceIDs(uLONG type) override { return fImpl.GetResourceIDs(type); }
  void ReleaseResource(uLONG type, sWORD id) override { fImpl.ReleaseResource(type, id); }
  void ReleaseResource(VHandle resource) override { fImpl.ReleaseResource(resource); }
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override {
    return fImpl.GetIndResource(type, index, outCopy);
  }
  void GetResourceName(VString& out, uLONG type, sWORD id) override { fImpl.GetResourceName(out, type, id); }
  void GetResourceName(VString& out, VHandle resource) override { fImpl.GetResourceName(out, resource); }
  bool IsOpen() override { return fImpl.IsOpen(); }
  sWORD CountResources(uLONG type) override { return fImpl.CountResources(type); }
  char* LockResource(VHandle resource) override { return fImpl.LockResource(resource); }
  void UnlockResource(VHandle resource) override { fImpl.UnlockResource(resource); }
  sLONG GetResourceSize(VHandle resource) override { return fImpl.GetResourceSize(resource); }
  bool SetResourceSize(VHandle resource, sLONG size) override { return fImpl.SetResourceSize(resource, size); }
  VHandle DetachResource(VHandle resource) override { return fImpl.DetachResource(resource); }
  sLONG GetResourceSize(uLONG type, sWORD id) override { return fImpl.GetResourceSize(type, id); }
  bool ResourceExists(uLONG type, sWORD id) override { return fImpl.ResourceExists(type, id); }
  void BeginUse() override { fImpl.BeginUse(); }
  void EndUse() override { fImpl.EndUse(); }
  sLONG GetCharSet() override { return 0; }
  ResourceFlipProc SetSwapProc(ResourceFlipProc proc) override { return fImpl.SetSwapProc(proc); }
  sWORD AddResource(uLONG, sWORD, const VString*, const void*, sLONG) override { return -1; }
  sWORD GetRefNum() const { return fImpl.GetRefNum(); }

 protected:
  template <class... Args>
  explicit VMacResFileOf(Args&&... args) : fImpl(std::forward<Args>(args)...) {}

  VMacResourceImpl fImpl;
};

class VMacResFile_resmgr : public VMacResFileOf<VResourceFile> {
 public:
  explicit VMacResFile_resmgr(sWORD refNum) : VMacResFileOf(refNum) {}
  explicit VMacResFile_resmgr(const VString& path) : VMacResFileOf(path, 1, false) {}
  explicit VMacResFile_resmgr(const VPath& path) : VMacResFileOf(path, 1, false) {}
};

// Writable in name only: every change is refused.
class VMacResFile_resmgr_rw : public VMacResFileOf<VResourceFile_rw> {
 public:
  explicit VMacResFile_resmgr_rw(sWORD refNum) : VMacResFileOf(refNum) {}
  VMacResFile_resmgr_rw(const VString& path, bool create) : VMacResFileOf(path, 0, create) {}
  VMacResFile_resmgr_rw(const VPath& path, bool create) : VMacResFileOf(path, 0, create) {}
  ~VMacResFile_resmgr_rw() override { Flush(); }

  sWORD AddResource(uLONG, sWORD, const VString*, const void*, sLONG) override { return -1; }
  sWORD AddResource(VHandle& data, uLONG type, sWORD id, const VString* name) override {
    return VResourceFile_rw::AddResource(data, type, id, name);
  }
  bool RemoveResource(VHandle) override { return false; }
  bool RemoveResource(uLONG, sWORD) override { return false; }
  bool RemoveNamedResource(uLONG, const VString&) override { return false; }
  sLONG Flush() override { return kMacResNoFile; }
  void ChangedResource(VHandle) override {}
  bool RemoveResources(uLONG) override { return false; }
  void SetResourceName(uLONG, sWORD, const VString&) override {}
};

}  // namespace oldbox
