#include "legacy/toolbox/files/VFileIterator.h"

#include <sys/stat.h>

#include <cstring>

#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"

namespace oldbox {

VFileIterator::VFileIterator(const VPath& folder, sLONG flags, uLONG fileType)
    : fBase(folder.GetNativePath()),
      fResolveShortcuts((flags & kIterateResolveShortcuts) != 0),
      fIncludeHidden((flags & kIterateHidden) != 0),
      fIncludeFolders((flags & kIterateFolders) != 0),
      fIncludeFiles((flags & kIterateFiles) != 0),
      fFileType(fileType) {
  if (fBase.empty() || fBase.back() != '/') fBase += '/';
}

VFileIterator::~VFileIterator() { CloseSearch(); }

void VFileIterator::CloseSearch() {
  if (fSearch) closedir(fSearch);
  fSearch = nullptr;
}

VPath* VFileIterator::First() {
  fReadPosition = 0;
  fCount = 0;
  return Next();
}

VPath* VFileIterator::Next() {
  if (fReadPosition < 0) return nullptr;
  if (fReadPosition == 0 || !fSearch) {
    CloseSearch();
    fSearch = opendir(fBase.c_str());
    fReadPosition = 1;
  }
  while (fSearch) {
    const struct dirent* entry = readdir(fSearch);
    if (!entry) break;
    ++fReadPosition;
    if (VPath* item = MakeItem(*entry)) {
      ++fCount;
      return item;
    }
  }
  CloseSearch();
  fReadPosition = -1;
  return nullptr;
}

VPath* VFileIterator::MakeItem(const struct dirent& entry) {
  const char* name = entry.d_name;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return nullptr;
  // A name that begins with a dot is this system's hidden item.
  if (name[0] == '.' && !fIncludeHidden) return nullptr;
  bool folder = entry.d_type == DT_DIR;
  if (entry.d_type == DT_UNKNOWN) {
    struct stat info;
    const std::string full = fBase + name;
    if (lstat(full.c_str(), &info) != 0) return nullptr;
    folder = S_ISDIR(info.st_mode);
  }
  VText path;
  Utf8ToPathText(fBase + name, path);
  if (folder) {
    if (!fIncludeFolders) return nullptr;
    fLastWasFolder = true;
    return new VFolder(path);
  }
  // Files, links among them: a link is a shortcut.
  if (!fIncludeFiles) return nullptr;
  fLastWasFolder = false;
  VPath* item = new VFile(path, 0, 0, 0);
  if (fResolveShortcuts && static_cast<VFile*>(item)->IsShortcut()) {
    VPath* target = static_cast<VFile*>(item)->ResolveShortcut();
    delete item;
    item = target;
  }
  // Without a file-type map the type filter lists nothing, and everything passes it.
  (void)fFileType;
  return item;
}

}  // namespace oldbox
