#pragma once
// Walks the entries of one folder lazily, one directory entry per step, handing out a new file
// or folder object for each that the filters let through.
#include <dirent.h>

#include "legacy/toolbox/files/VPath.h"

namespace oldbox {

enum EFileIteratorFlags : sLONG {
  kIterateFolders = 0x02,
  kIterateFiles = 0x04,
  kIterateHidden = 0x08,  // names that begin with a dot
  kIterateResolveShortcuts = 0x10,
  kIterateStored = 0x20,  // kept, without effect
  kIterateAll = 62,
  kIterateEntries = 14,
};

class VFileIterator : public VObject {
 public:
  // A type filter lists a non-zero type only when a file-type map knows it; there is no map
  // here, so every item passes it.
  VFileIterator(const VPath& folder, sLONG flags, uLONG fileType = 0);
  ~VFileIterator() override;
  VFileIterator(const VFileIterator&) = delete;
  VFileIterator& operator=(const VFileIterator&) = delete;

  // A new item the caller owns, or null at the end.
  VPath* First();
  VPath* Next();
  // Items handed out since the start; 0 before it and after the end.
  sLONG GetPosition() const { return fReadPosition <= 0 ? 0 : fCount; }
  bool IsDone() const { return fReadPosition < 0; }
  bool LastWasFolder() const { return fLastWasFolder; }

 private:
  VPath* MakeItem(const struct dirent& entry);
  void CloseSearch();

  std::string fBase;  // the folder's native path, ending with '/'
  bool fResolveShortcuts;
  bool fIncludeHidden;
  bool fIncludeFolders;
  bool fIncludeFiles;
  uLONG fFileType;
  bool fLastWasFolder = false;
  DIR* fSearch = nullptr;
  sLONG fReadPosition = 0;
  sLONG fCount = 0;
};

}  // namespace oldbox
