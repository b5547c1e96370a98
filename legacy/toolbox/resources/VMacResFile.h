#pragma once
// A resource-fork file behind the resource file interface, through the compatibility layer's
// Resource Manager: the object wraps one of the layer's reference numbers. A call that names a
// type or an id makes this file the layer's current one for its length and the previous one
// current again after it; lookups that only ask whether or what a resource is leave its data
// unread. Changes reach the file at Flush, and ChangedResource writes the resource at once.
#include <vector>

#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

class VPath;

class VMacResFile_mac : public VResourceFile_rw {
 public:
  VMacResFile_mac() = default;
  // A file opened elsewhere: never closed by the object.
  explicit VMacResFile_mac(sWORD refNum) : fRefNum(refNum) {}
  // Opens the file's resources, which live beside it under its name with the extension ".RSR"
  // (created when asked for and missing); the object closes them.
  VMacResFile_mac(const VString& path, bool create);
  VMacResFile_mac(const VPath& path, bool create);
  ~VMacResFile_mac() override;
  VMacResFile_mac(const VMacResFile_mac&) = delete;
  VMacResFile_mac& operator=(const VMacResFile_mac&) = delete;

  sWORD GetRefNum() const { return fRefNum; }

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override;
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override;
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;
  sWORD GetResourceID(VHandle resource) override;
  sWORD GetIndResourceID(uLONG type, sWORD index) override;
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override;
  sWORD GetNamedResourceID(uLONG type, const char* name) override;
  sWORD GetNamedResourceID(uLONG type, const VString& name) override;
  VArrayLong* GetResourceTypes() override;
  sWORD GetUniqueID(uLONG type) override;
  VArrayString* GetResourceNames(uLONG type) override;
  VArrayWord* GetResourceIDs(uLONG type) override;
  void ReleaseResource(uLONG type, sWORD id) override;
  void ReleaseResource(VHandle resource) override;
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override;
  void GetResourceName(VString& out, uLONG type, sWORD id) override;
  void GetResourceName(VString& out, VHandle resource) override;
  bool IsOpen() override { return fRefNum != -1; }
  sWORD CountResources(uLONG type) override;
  char* LockResource(VHandle resource) override;
  void UnlockResource(VHandle resource) override;
  sLONG GetResourceSize(VHandle resource) override;
  bool SetResourceSize(VHandle resource, sLONG size) override;
  VHandle DetachResource(VHandle resource) override;
  sLONG GetResourceSize(uLONG type, sWORD id) override;
  bool ResourceExists(uLONG type, sWORD id) override;
  void BeginUse() override;
  void EndUse() override;
  sLONG GetCharSet() override { return 0; }

  using VResourceFile_rw::AddResource;
  sWORD AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) override;
  bool RemoveResource(VHandle resource) override;
  bool RemoveResource(uLONG type, sWORD id) override;
  bool RemoveNamedResource(uLONG type, const VString& name) override;
  sLONG Flush() override;
  void ChangedResource(VHandle resource) override;
  bool RemoveResources(uLONG type) override;
  void SetResourceName(uLONG type, sWORD id, const VString& name) override;

 private:
  void OpenByPath(const VString& path, bool create);
  template <class Call>
  auto Scoped(Call call);
  template <class Call>
  auto Peeking(Call call);

  sWORD fRefNum = -1;
  bool fOwner = false;
  std::vector<sWORD> fSavedFiles;
};

class VMacResFile : public VMacResFile_mac {
 public:
  using VMacResFile_mac::VMacResFile_mac;
};

}  // namespace oldbox
