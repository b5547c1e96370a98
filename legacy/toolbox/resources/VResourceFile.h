#pragma once
// A legacy resource file as the values, strings and international settings use it. The files
// themselves (in memory, read-only, writable) derive from it.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VString;

class VResourceFile : public VObject {
 public:
  // The resource's data in a handle of the memory manager, loaded on first use and kept by
  // the file; null when absent. The flag, when given, tells whether it was found.
  virtual VHandle GetResource(uLONG type, sWORD number, bool* outFound) = 0;
  virtual char* LockResource(VHandle resource) = 0;
  virtual void UnlockResource(VHandle resource) = 0;
  virtual void ReleaseResource(VHandle resource) = 0;
  // The index-th string of a 'STR#' list, or the 'STR ' resource itself for an index of 0 or
  // less.
  virtual void GetIndString(VString& out, sWORD number, sWORD index) = 0;
  // -1 when no resource of the type has the name.
  virtual sWORD GetResourceNumber(uLONG type, const VString& name) = 0;
  // The data are copied; the number used, or -1 when the file is read-only or closed.
  virtual sWORD AddResource(uLONG type, sWORD number, const VString* name, const void* data, sLONG size) = 0;
  virtual void ChangedResource(VHandle resource) = 0;
  virtual sLONG GetResourceSize(VHandle resource) = 0;
  virtual bool SetResourceSize(VHandle resource, sLONG size) = 0;
  virtual bool ResourceExists(uLONG type, sWORD number) = 0;
  // False when the file keeps it (read-only, or absent).
  virtual bool RemoveResource(uLONG, sWORD) { return false; }
};

// The process-wide host resource file that the engine bridge publishes (null before).
VResourceFile* GetHostResourceFile();
void SetHostResourceFile(VResourceFile* file);

}  // namespace oldbox
