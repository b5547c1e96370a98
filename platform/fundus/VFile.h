#pragma once
#include <sys/types.h>
#include <vector>

#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VFilePath.h"

namespace nexa {

class VFolder;
class VTime;

// A file designated by path; it need not exist. Reference counted; stack objects are fine too.
class VFile : public VRefCountable {
 public:
  explicit VFile(const VFilePath& path);  // a folder path is taken as the file of that name
  explicit VFile(const VString& fullPath);
  ~VFile() override;

  const VFilePath& GetPath() const { return fPath; }
  void GetPath(VString& out) const { fPath.GetPath(out); }
  void GetName(VString& out) const { fPath.GetName(out); }
  void GetNameWithoutExtension(VString& out) const { fPath.GetFileName(out, false); }
  void GetExtension(VString& out) const { fPath.GetExtension(out); }
  bool MatchExtension(const VString& extension) const { return fPath.MatchExtension(extension); }
  VFolder* RetainParentFolder() const;

  bool Exists() const;  // a file (or a link to one), not a folder
  // An empty file. VE_FILE_ALREADY_EXISTS unless overwrite, which empties an existing one.
  VError Create(bool overwrite = false) const;
  VError Delete() const;
  // Renames within the folder; outFile (retained) designates the renamed file.
  VError Rename(const VString& newName, VFile** outFile = nullptr) const;
  // Moves to another path (also across folders on the same volume).
  VError Move(const VFilePath& destination, VFile** outFile = nullptr, bool overwrite = false) const;
  // Copies through a temporary file so that the destination is never half-written.
  VError CopyTo(const VFilePath& destination, VFile** outFile = nullptr, bool overwrite = false) const;

  VError GetSize(sLONG8* outSize) const;
  // Times of the last change, of the creation (the last change where the file system keeps no
  // creation time) and of the last access; null arguments are skipped. The creation time cannot
  // be set here: it is ignored.
  VError GetTimeAttributes(VTime* outLastModification, VTime* outCreation = nullptr,
                           VTime* outLastAccess = nullptr) const;
  VError SetTimeAttributes(const VTime* lastModification, const VTime* creation = nullptr,
                           const VTime* lastAccess = nullptr) const;

  // The open file holds a shared advisory lock (flock) until it is closed.
  VError Open(FileAccess access, VFileDesc** outDesc, int options = FO_DEFAULT) const;
  // Whether a descriptor opened by Open holds the file, in this process or another; the system
  // itself lets open files be deleted, so the commands that must not ask first.
  bool IsInUse() const;

  // Whole-file reads and writes. Writes replace the file atomically: the bytes go to a temporary
  // file in the same folder, which is flushed and renamed over the file, so a crash leaves the
  // old content or the new, never a mix. An existing file keeps its permissions.
  VError GetContent(std::vector<uBYTE>& outData) const;
  VError SetContent(const void* data, VSize size) const;
  // UTF-8 (a leading byte order mark is skipped).
  VError GetContentAsString(VString& outText) const;
  VError SetContentAsString(const VString& text) const;

 private:
  VFilePath fPath;
};

// Replaces the file at path with the bytes through a temporary file and a rename.
VError ReplaceFileContent(const VFilePath& path, const void* data, VSize size);

// The process's file-creation mask, read without changing it (umask() would change it for every
// thread meanwhile); the usual 022 where the system does not say.
mode_t GetProcessUmask();

}  // namespace nexa
