#include "legacy/toolbox/files/VFolder.h"

#include "platform/vuzorere/MacFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFileIterator.h"
#include "platform/win32/KnownFolders.h"

namespace oldbox {

VFolder::VFolder() { EnsureTrailingSlash(); }
VFolder::VFolder(const uBYTE* pstring, sLONG charSet) : VPath(pstring, charSet) { EnsureTrailingSlash(); }
VFolder::VFolder(const char* text, sLONG charSet) : VPath(text, charSet) { EnsureTrailingSlash(); }
VFolder::VFolder(const VString& path) : VPath(path) { EnsureTrailingSlash(); }
VFolder::VFolder(const UniChar* path) : VPath(path) { EnsureTrailingSlash(); }
VFolder::VFolder(const VFolder& other) : VPath(other) {}
VFolder::VFolder(const VPath& parent, const VString& name) : VPath(parent, name) { EnsureTrailingSlash(); }

VFolder::VFolder(sLONG specialKind) {
  int csidl = win32::CSIDL_APPDATA;
  if (specialKind == kFolderDocuments) csidl = win32::CSIDL_PERSONAL;
  if (specialKind == kFolderCommonStartup) csidl = win32::CSIDL_COMMON_STARTUP;
  SetPathUtf8(win32::GetShellFolderPath(csidl));
  EnsureTrailingSlash();
  // A folder the system does not have becomes the root.
  VText full;
  GetFullPath(full);
  SetPath(full);
}

VFolder::~VFolder() { delete fPreviousCurrent; }

void VFolder::EnsureTrailingSlash() {
  const sLONG length = fPath.GetLength();
  if (length == 0 || fPath.GetCharAt(length) != '/') fPath.InsertChar('/', length + 1);
}

void VFolder::SetPath(const VString& path) {
  fPath.AssignValue(path);
  EnsureTrailingSlash();
}

void VFolder::GetName(VString& out) const { VPath::GetName(out); }

void VFolder::GetFullPath(VString& out) const {
  // realpath, not a change of the current folder: other threads run beside this one.
  const std::string native = GetNativePath();
  char resolved[PATH_MAX];
  std::string result;
  if (realpath(native.c_str(), resolved)) {
    result = resolved;
  } else {
    result = native;
    if (result.size() > 1 && result.back() == '/') result.pop_back();
  }
  Utf8ToPathText(result, out);
}

VFolder* VFolder::GetParentFolder() const {
  VText parent;
  ExtractParentPath(fPath, parent, 2);
  return parent.GetLength() > 0 ? new VFolder(parent) : nullptr;
}

sLONG VFolder::Create(bool replace) {
  if (Exists()) {
    if (!replace) return kFileAlreadyExists;
    const sLONG code = Delete();
    if (code != kFileOK) return code;
  }
  if (mkdir(GetNativePath().c_str(), 0777) != 0) return kFileCannotCreateFolder;
  fState = kPathExists;
  return kFileOK;
}

sLONG VFolder::Delete() {
  if (!Exists()) return kFileNotFound;
  if (!IsEmpty()) return kFileFolderNotEmpty;
  if (rmdir(GetNativePath().c_str()) != 0) return kFileCannotDelete;
  fState = kPathMissing;
  return kFileOK;
}

bool VFolder::IsEmpty() {
  if (!Exists()) return false;
  DIR* search = opendir(GetNativePath().c_str());
  if (!search) return false;
  bool empty = true;
  while (const struct dirent* entry = readdir(search)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(search);
  return empty;
}

sLONG VFolder::DeleteContents(bool recursive) {
  if (!Exists()) return kFileNotFound;
  VFileIterator walk(*this, kIterateEntries);
  sLONG code = kFileOK;
  for (VPath* item = walk.First(); item && code == kFileOK; item = walk.Next()) {
    if (item->IsFolder()) {
      auto* folder = static_cast<VFolder*>(item);
      if (recursive) code = folder->DeleteContents(true);
      if (code == kFileOK) code = folder->Delete();
    } else {
      code = static_cast<VFile*>(item)->Delete();
    }
    delete item;
  }
  return code;
}

sLONG VFolder::DeleteTree(bool keepFolder) {
  if (!Exists()) return kFileNotFound;
  sLONG code = DeleteContents(true);
  if (code == kFileOK && !keepFolder) code = Delete();
  return code;
}

sLONG VFolder::Rename(const VString& newName) {
  if (!Exists()) return kFileNotFound;
  fState = kPathUnknown;
  const std::string name = PathTextToUtf8(newName);
  if (name.find('/') != std::string::npos) return kFileBadName;
  std::string path = GetPathUtf8();
  path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string renamed = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
  if (renameat2(AT_FDCWD, GetNativePath().c_str(), AT_FDCWD, ResolveToolboxPath(renamed).c_str(), RENAME_NOREPLACE) !=
      0)
    return kFileNotFound;
  SetPathUtf8(renamed);
  EnsureTrailingSlash();
  return kFileOK;
}

VFolder* VFolder::GetSubFolder(const VString& name) const { return new VFolder(*this, name); }

sLONG VFolder::MakeCurrent() {
  if (!Exists()) return -1;
  char resolved[PATH_MAX];
  if (!realpath(GetNativePath().c_str(), resolved)) return -1;
  SetToolboxCurrentFolder(resolved);
  return 0;
}

sLONG VFolder::PushCurrent() {
  if (!Exists()) return -1;
  VText current;
  Utf8ToPathText(GetToolboxCurrentFolder(), current);
  delete fPreviousCurrent;
  fPreviousCurrent = new VFolder(current);
  return MakeCurrent();
}

sLONG VFolder::PopCurrent() { return fPreviousCurrent ? fPreviousCurrent->MakeCurrent() : -1; }

sLONG VFolder::SetToCurrent() {
  SetPathUtf8(GetToolboxCurrentFolder());
  EnsureTrailingSlash();
  fState = kPathUnknown;
  return 0;
}

VArrayString* VFolder::GetContentNames(const VArrayLong* types, sLONG kind) {
  if (!Exists()) return nullptr;
  const std::string base = GetNativePath();
  DIR* search = opendir(base.c_str());
  if (!search) return nullptr;
  auto* names = new VArrayString;
  while (const struct dirent* entry = readdir(search)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    const std::string full = base + entry->d_name;
    if (stat(full.c_str(), &info) != 0) continue;
    VText name;
    Utf8ToPathText(entry->d_name, name);
    if (S_ISDIR(info.st_mode)) {
      if (kind == 1) continue;
      VFolder folder(name);
      names->AppendStringPtr(new VText(folder.GetPath()), false);
      continue;
    }
    if (kind == 2) continue;
    if (types) {
      // The type is the one the file keeps in its attributes: there is no file-type map.
      uLONG type = 0;
      VFile::ReadTypeAndCreator(full, &type, nullptr);
      bool listed = false;
      for (sLONG i = 1; i <= types->GetCount() && !listed; ++i) listed = uLONG(types->GetLong(i)) == type;
      if (!listed) continue;
    }
    VFile file(name, 0, 0, 0);
    names->AppendStringPtr(new VText(file.GetPath()), false);
  }
  closedir(search);
  if (names->GetCount() == 0) {
    delete names;
    return nullptr;
  }
  return names;
}

VFolder* VFolder::CreateFolderPath(const VString& path) {
  std::string text = PathTextToUtf8(path);
  if (text.empty() || text.back() != '/') text += '/';
  size_t from = 0;
  sLONG code = kFileOK;
  while (code == kFileOK) {
    const size_t slash = text.find('/', from);
    if (slash == std::string::npos) break;
    from = slash + 1;
    if (slash == 0) continue;  // the root
    VText part;
    Utf8ToPathText(text.substr(0, slash), part);
    VFolder folder(part);
    if (folder.ExistsAsOtherKind())
      code = kFileAlreadyExists;
    else if (!folder.Exists())
      code = folder.Create(false);
  }
  if (code != kFileOK) return nullptr;
  VText whole;
  Utf8ToPathText(text, whole);
  return new VFolder(whole);
}

VHandle VFolder::NewAliasHandle() const { return NewPathAliasRecord(*this, 1); }

sLONG VFolder::GetIds(sLONG* outFolderId, sWORD* outVolume, bool) const {
  // The file record of an item inside the folder names the folder as its parent.
  vuzorere::FSSpec spec;
  const vuzorere::OSErr made = vuzorere::FSMakeFSSpecFromPath((GetNativePath() + "/a").c_str(), &spec);
  const bool known = made == vuzorere::noErr || made == vuzorere::fnfErr;
  if (outFolderId) *outFolderId = known ? spec.parID : 0;
  if (outVolume) *outVolume = known ? spec.vRefNum : sWORD(0);
  return known && spec.parID != 0 ? 0 : 401;
}

}  // namespace oldbox
