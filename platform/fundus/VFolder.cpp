#include "platform/fundus/VFolder.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/fundus/VFile.h"

namespace nexa {

namespace {

bool IsFolderAt(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

VFolder::VFolder(const VFilePath& path) : fPath(path.ToFolder()) {}
VFolder::VFolder(const VString& fullPath) : fPath(VFilePath(fullPath).ToFolder()) {}
VFolder::~VFolder() = default;

VFolder* VFolder::RetainParentFolder() const {
  VFilePath parent = fPath.GetParent();
  return parent.IsEmpty() ? nullptr : new VFolder(parent);
}

bool VFolder::Exists() const { return !fPath.IsEmpty() && IsFolderAt(fPath.GetPosixPathUTF8()); }

VError VFolder::Create() const {
  if (fPath.IsEmpty()) return VE_FILE_BAD_NAME;
  if (::mkdir(fPath.GetPosixPathUTF8().c_str(), 0777) == 0) return VE_OK;
  switch (errno) {
    case EEXIST:
      return VE_FILE_ALREADY_EXISTS;
    case ENOENT:
      return VE_FOLDER_NOT_FOUND;
    default:
      return VE_FILE_CANNOT_CREATE;
  }
}

VError VFolder::CreateRecursive() const {
  if (fPath.IsEmpty()) return VE_FILE_BAD_NAME;
  if (Exists()) return VE_OK;
  VFilePath parent = fPath.GetParent();
  if (!parent.IsEmpty()) {
    if (VError err = VFolder(parent).CreateRecursive(); err != VE_OK) return err;
  }
  VError err = Create();
  // Someone else may have made it meanwhile.
  return err == VE_FILE_ALREADY_EXISTS && Exists() ? VE_OK : err == VE_FILE_ALREADY_EXISTS ? VE_FILE_CANNOT_CREATE : err;
}

VError VFolder::Delete(bool withContent) const {
  if (fPath.IsEmpty()) return VE_FILE_BAD_NAME;
  std::string path = fPath.GetPosixPathUTF8();
  if (!Exists()) return VE_FOLDER_NOT_FOUND;
  if (withContent) {
    if (fPath.GetPath().GetLength() <= 1) return VE_FILE_CANNOT_DELETE;  // never the root
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path), ec);  // does not follow links
    return ec ? VE_FILE_CANNOT_DELETE : VE_OK;
  }
  if (::rmdir(path.c_str()) == 0) return VE_OK;
  return errno == ENOTEMPTY || errno == EEXIST ? VE_FOLDER_NOT_EMPTY : VE_FILE_CANNOT_DELETE;
}

VError VFolder::CopyTo(const VFilePath& destination, bool overwrite) const {
  if (fPath.IsEmpty() || destination.IsEmpty()) return VE_FILE_BAD_NAME;
  if (!Exists()) return VE_FOLDER_NOT_FOUND;
  namespace fs = std::filesystem;
  fs::path from(fPath.ToFile().GetPosixPathUTF8()), to(destination.ToFile().GetPosixPathUTF8());
  std::error_code ec;
  // Never into itself: the copy would go on for ever.
  std::string fromText = fPath.GetPosixPathUTF8(), toText = destination.ToFolder().GetPosixPathUTF8();
  if (toText.compare(0, fromText.size(), fromText) == 0) return VE_FILE_BAD_NAME;
  if (!overwrite && fs::exists(fs::symlink_status(to, ec))) return VE_FILE_ALREADY_EXISTS;
  if (!VFolder(destination.GetParent()).Exists()) return VE_FOLDER_NOT_FOUND;
  fs::copy_options options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
  if (overwrite) options |= fs::copy_options::overwrite_existing;
  fs::copy(from, to, options, ec);
  return ec ? VE_FILE_CANNOT_WRITE : VE_OK;
}

VError VFolder::Rename(const VString& newName, VFolder** outFolder) const {
  if (outFolder) *outFolder = nullptr;
  VFilePath destination = fPath.GetParent();
  if (destination.IsEmpty() || !destination.ToSubFolder(newName)) return VE_FILE_BAD_NAME;
  if (!Exists()) return VE_FOLDER_NOT_FOUND;
  std::string to = destination.ToFile().GetPosixPathUTF8();
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return VE_FILE_ALREADY_EXISTS;
  if (::rename(fPath.ToFile().GetPosixPathUTF8().c_str(), to.c_str()) != 0) return VE_FILE_CANNOT_RENAME;
  if (outFolder) *outFolder = new VFolder(destination);
  return VE_OK;
}

bool VFolder::IsEmpty() const {
  std::vector<VFilePath> files, folders;
  if (GetContents(&files, &folders, true) != VE_OK) return true;
  return files.empty() && folders.empty();
}

VError VFolder::GetContents(std::vector<VFilePath>* outFiles, std::vector<VFilePath>* outFolders,
                            bool withHidden) const {
  if (outFiles) outFiles->clear();
  if (outFolders) outFolders->clear();
  if (fPath.IsEmpty()) return VE_FILE_BAD_NAME;
  std::string path = fPath.GetPosixPathUTF8();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? VE_FOLDER_NOT_FOUND : VE_FILE_CANNOT_READ;
  std::vector<std::string> files, folders;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!withHidden && name[0] == '.') continue;
    (IsFolderAt(path + name) ? folders : files).push_back(name);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : files) {
    VFilePath p = fPath;
    if (outFiles && p.ToSubFile(VString(std::string_view(name)))) outFiles->push_back(p);
  }
  for (const std::string& name : folders) {
    VFilePath p = fPath;
    if (outFolders && p.ToSubFolder(VString(std::string_view(name)))) outFolders->push_back(p);
  }
  return VE_OK;
}

}  // namespace nexa
