#pragma once
// A file or folder of the local file system named by its full path.
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VPath : public VObject {
 public:
  explicit VPath(const VString& path) { fPath.AssignValue(path); }
  VPath(const VPath&) = delete;
  VPath& operator=(const VPath&) = delete;
  virtual void GetFullPath(VString& out) const = 0;

 protected:
  VText fPath;
};

class VFile : public VPath {
 public:
  explicit VFile(const VString& path) : VPath(path) {}
  void GetFullPath(VString& out) const override { out.AssignValue(fPath); }
};

class VFolder : public VPath {
 public:
  explicit VFolder(const VString& path) : VPath(path) {}
  void GetFullPath(VString& out) const override { out.AssignValue(fPath); }
};

}  // namespace oldbox
