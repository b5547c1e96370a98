#pragma once
#include <sys/mount.h>

#include <filesystem>

// A small file system of its own at a folder, for a full or a read-only volume; the run is skipped
// where none may be mounted.
class StSmallVolume {
 public:
  StSmallVolume(const std::filesystem::path& folder, const char* options, unsigned long flags) : fFolder(folder) {
    std::filesystem::create_directories(folder);
    fMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options) == 0;
  }
  ~StSmallVolume() {
    if (fMounted) ::umount2(fFolder.c_str(), MNT_DETACH);
  }
  bool IsMounted() const { return fMounted; }
  // What was written stays; nothing more can be.
  bool MakeReadOnly() { return ::mount("tmpfs", fFolder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::filesystem::path fFolder;
  bool fMounted = false;
};
