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

  QZ_RESOURCE_FILE_LOOKUP_OVERRIDES;
  QZ_RESOURCE_FILE_ACCESS_OVERRIDES;
  bool IsOpen() override { return fRefNum != -1; }
  void BeginUse() override;
  void EndUse() override;
  sLONG GetCharSet() override { return 0; }

  QZ_RESOURCE_FILE_WRITE_OVERRIDES;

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
