#pragma once
// The resources of a module, read-only: each one a file TYPE/NAME of the folder
// MODULE.resources beside the module (the module's name without its extension), found by name
// only. A type whose first character is a digit has an underscore before its folder's name.
// Handles are records of this file: ReleaseResource gives them back, DetachResource copies the
// data out.
#include <map>
#include <string>

#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

class VWinResFile : public VResourceFile {
 public:
  // The module's path; empty: the program's own file.
  explicit VWinResFile(const VString& modulePath);
  ~VWinResFile() override;
  VWinResFile(const VWinResFile&) = delete;
  VWinResFile& operator=(const VWinResFile&) = delete;

  // The folder the resources are read from.
  const std::string& GetFolder() const { return fFolder; }
  // The folder name of a type and back (0 for a name that is none).
  static std::string TypeFolderName(uLONG type);
  static uLONG TypeOfFolderName(const std::string& name);

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override;
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override;
  // By name only: always null.
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;
  sWORD GetResourceID(VHandle) override { return -1; }
  sWORD GetIndResourceID(uLONG, sWORD) override { return -1; }
  sWORD GetNamedResourceID(uLONG, const uBYTE*) override { return -1; }
  sWORD GetNamedResourceID(uLONG, const char*) override { return -1; }
  sWORD GetNamedResourceID(uLONG, const VString&) override { return -1; }
  VArrayLong* GetResourceTypes() override;
  sWORD GetUniqueID(uLONG) override { return -1; }
  // Every name of the type, sorted by name (a folder has no order of its own); a number as
  // "#12", which GetNamedResource takes back.
  VArrayString* GetResourceNames(uLONG type) override;
  VArrayWord* GetResourceIDs(uLONG) override { return nullptr; }
  void ReleaseResource(uLONG, sWORD) override {}
  void ReleaseResource(VHandle resource) override;
  // The index-th name of the type (from 1), in the same order.
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override;
  void GetResourceName(VString&, uLONG, sWORD) override {}
  void GetResourceName(VString&, VHandle) override {}
  bool IsOpen() override { return fOpen; }
  sWORD CountResources(uLONG type) override;
  // The data, read on first use.
  char* LockResource(VHandle resource) override;
  void UnlockResource(VHandle) override {}
  sLONG GetResourceSize(VHandle resource) override;
  bool SetResourceSize(VHandle, sLONG) override { return false; }
  // A new handle of the data, the caller's.
  VHandle DetachResource(VHandle resource) override;
  sLONG GetResourceSize(uLONG, sWORD) override { return 0; }
  bool ResourceExists(uLONG, sWORD) override { return false; }
  sLONG GetCharSet() override { return 1; }

 private:
  struct VRecord {
    std::string path;
    sLONG size = 0;
    VHandle data = nullptr;
  };
  // The record of a file of the type's folder; null when there is none.
  VHandle MakeRecord(uLONG type, const std::string& name);
  // The names of the type's files, sorted; empty when the folder is missing.
  std::vector<std::string> NamesOf(uLONG type) const;

  std::string fFolder;
  bool fOpen = false;
  std::map<VHandle, VRecord> fRecords;
};

}  // namespace oldbox
