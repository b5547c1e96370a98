#pragma once
#include <vector>

#include "platform/fundus/VFilePath.h"

namespace nexa {

class VFile;

// A folder designated by path; it need not exist. Reference counted; stack objects are fine too.
class VFolder : public VRefCountable {
 public:
  explicit VFolder(const VFilePath& path);  // a file path is taken as the folder of that name
  explicit VFolder(const VString& fullPath);
  ~VFolder() override;

  const VFilePath& GetPath() const { return fPath; }
  void GetPath(VString& out) const { fPath.GetPath(out); }
  void GetName(VString& out) const { fPath.GetName(out); }
  VFolder* RetainParentFolder() const;  // null at the root

  bool Exists() const;
  // VE_FILE_ALREADY_EXISTS when it exists; VE_FOLDER_NOT_FOUND when the parent is missing.
  VError Create() const;
  // Makes every missing folder down to this one; fine when it exists.
  VError CreateRecursive() const;
  // Without withContent only an empty folder goes (VE_FOLDER_NOT_EMPTY). Symbolic links inside
  // are removed, never followed.
  VError Delete(bool withContent = false) const;
  VError Rename(const VString& newName, VFolder** outFolder = nullptr) const;
  // Copies the folder and all it holds to the folder `destination` (made; its parent must
  // exist), symbolic links as links. An existing destination is VE_FILE_ALREADY_EXISTS unless
  // overwrite, which merges into it and replaces files of the same names.
  VError CopyTo(const VFilePath& destination, bool overwrite = false) const;
  bool IsEmpty() const;  // true for a missing folder

  // The files and sub-folders, each sorted by name. Names starting with "." are left out unless
  // asked for.
  VError GetContents(std::vector<VFilePath>* outFiles, std::vector<VFilePath>* outFolders,
                     bool withHidden = false) const;

 private:
  VFilePath fPath;
};

}  // namespace nexa
