#pragma once
// A folder: a path that always ends with '/'.
#include "legacy/toolbox/files/VPath.h"

namespace oldbox {

class VArrayLong;

// The special folders of the kind constructor.
enum ESpecialFolder : sLONG {
  kFolderDocuments = 0,
  kFolderCommonStartup = 1,
  kFolderApplicationData = 2,  // and any other kind
};

class VFolder : public VPath {
 public:
  VFolder();
  VFolder(const uBYTE* pstring, sLONG charSet);
  VFolder(const char* text, sLONG charSet);
  explicit VFolder(const VString& path);
  explicit VFolder(const UniChar* path);
  explicit VFolder(sLONG specialKind);
  VFolder(const VFolder& other);
  VFolder(const VPath& parent, const VString& name);
  ~VFolder() override;

  void GetName(VString& out) const override;
  // The canonical absolute path, without the trailing '/' but for the root.
  void GetFullPath(VString& out) const override;
  VFolder* GetParentFolder() const override;
  bool IsFolder() const override { return true; }

  void SetPath(const VString& path);
  // Replacing deletes an existing empty folder first.
  sLONG Create(bool replace);
  sLONG Delete();
  bool IsEmpty();
  sLONG DeleteContents(bool recursive);
  sLONG DeleteTree(bool keepFolder);
  sLONG Rename(const VString& newName);
  VFolder* GetSubFolder(const VString& name) const;
  // The toolbox's current folder (the process's stays as it is).
  sLONG MakeCurrent();
  sLONG PushCurrent();
  sLONG PopCurrent();
  sLONG SetToCurrent();
  // Kind 1 files, 2 folders, other both; bare names, files without their extension.
  VArrayString* GetContentNames(const VArrayLong* types, sLONG kind);
  // Makes every missing folder of the path; null when one is a file or cannot be made.
  static VFolder* CreateFolderPath(const VString& path);
  VHandle NewAliasHandle() const;
  // The compatibility layer's id of the folder and its volume's reference: 0, or 401 when the
  // layer gives the folder no id (it does not exist). The flag is not used.
  sLONG GetIds(sLONG* outFolderId, sWORD* outVolume, bool flag = false) const;

 private:
  void EnsureTrailingSlash();

  VFolder* fPreviousCurrent = nullptr;
};

}  // namespace oldbox
