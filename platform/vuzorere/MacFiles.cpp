#include "platform/vuzorere/MacFiles.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>

namespace vuzorere {

namespace {

std::mutex gFoldersLock;
std::map<std::string, int32_t> gFolderIds;
std::map<int32_t, std::string> gFolderPaths;
std::map<dev_t, int16_t> gVolumes;
int32_t gNextFolderId = 2;  // 1 stands for the root's parent

}  // namespace

OSErr FSMakeFSSpecFromPath(const char* nativePath, FSSpec* out) {
  if (!nativePath || !out) return bdNamErr;
  std::string path = nativePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty() || name.size() > 255) return bdNamErr;
  char resolved[PATH_MAX];
  struct stat info;
  if (!realpath(folder.c_str(), resolved) || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) return dirNFErr;
  folder = resolved;
  std::lock_guard<std::mutex> lock(gFoldersLock);
  auto known = gFolderIds.find(folder);
  if (known == gFolderIds.end()) {
    known = gFolderIds.emplace(folder, gNextFolderId).first;
    gFolderPaths[gNextFolderId++] = folder;
  }
  auto volume = gVolumes.find(info.st_dev);
  if (volume == gVolumes.end()) volume = gVolumes.emplace(info.st_dev, int16_t(-1 - int16_t(gVolumes.size()))).first;
  out->vRefNum = volume->second;
  out->parID = known->second;
  out->name[0] = static_cast<unsigned char>(name.size());
  std::memcpy(out->name + 1, name.data(), name.size());
  struct stat item;
  return stat((folder + "/" + name).c_str(), &item) == 0 ? noErr : fnfErr;
}

OSErr FSGetFullPath(int32_t parID, int16_t, const unsigned char* name, char* out, int32_t capacity) {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(gFoldersLock);
    auto known = gFolderPaths.find(parID);
    if (known == gFolderPaths.end()) return dirNFErr;
    folder = known->second;
  }
  std::string path = folder == "/" ? "/" : folder + "/";
  if (name) path.append(reinterpret_cast<const char*>(name + 1), name[0]);
  if (!out || capacity <= 0 || int32_t(path.size()) >= capacity) return bdNamErr;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return noErr;
}

std::string FSSpecPath(const FSSpec& spec) {
  char path[PATH_MAX + 256];
  return FSGetFullPath(spec.parID, spec.vRefNum, spec.name, path, sizeof path) == noErr ? std::string(path) : std::string();
}

}  // namespace vuzorere
