#include "platform/fundus/VVolumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace nexa {

namespace {

const char* const kFileSystemsWithFiles[] = {
    "ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs", "reiserfs", "vfat", "msdos", "exfat", "ntfs",
    "ntfs3", "fuseblk", "hfs", "hfsplus", "iso9660", "udf", "nfs", "nfs4", "cifs", "smb3", "9p", "virtiofs"};

// Mount table fields escape spaces, tabs, newlines and backslashes as octal.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      out += char(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void GetVolumeRoots(std::vector<VFilePath>& outRoots) {
  outRoots.clear();
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  bool root = false;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = Unescape(point);
    bool withFiles = std::find(std::begin(kFileSystemsWithFiles), std::end(kFileSystemsWithFiles), type) !=
                     std::end(kFileSystemsWithFiles);
    if (point == "/") root = true;
    if (!withFiles && point != "/") continue;
    VFilePath path = VFilePath(VString(point.c_str())).ToFolder();
    if (std::find(outRoots.begin(), outRoots.end(), path) == outRoots.end()) outRoots.push_back(path);
  }
  if (!root) outRoots.insert(outRoots.begin(), VFilePath(VString("/")));
}

VError GetVolumeSpace(const VFilePath& folder, sLONG8* outSize, sLONG8* outAvailable) {
  *outSize = *outAvailable = 0;
  struct statvfs info;
  if (folder.IsEmpty() || ::statvfs(folder.GetPosixPathUTF8().c_str(), &info) != 0) return VE_FOLDER_NOT_FOUND;
  *outSize = sLONG8(info.f_blocks) * sLONG8(info.f_frsize);
  *outAvailable = sLONG8(info.f_bavail) * sLONG8(info.f_frsize);
  return VE_OK;
}

}  // namespace nexa
