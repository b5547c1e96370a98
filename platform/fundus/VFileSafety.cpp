#include "platform/fundus/VFileSafety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace nexa {

namespace {

std::string Mode(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%o", unsigned(mode & 07777));
  return text;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// Writable by others than the owner, without the sticky bit that keeps them from replacing what
// the owner made.
bool OthersMayReplace(const struct stat& info) {
  return (info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX);
}

}  // namespace

namespace {
// What the file's own mode, with the bits given, and its folder's allow others.
std::string Describe(const std::string& path, mode_t forbidden, const char* what) {
  struct stat info {};
  // What a link leads to is what counts (its folder is the link's).
  if (::stat(path.c_str(), &info) != 0) return std::string();
  if (info.st_mode & forbidden) return std::string(what) + " by others than its owner (mode " + Mode(info.st_mode) + ")";
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) == 0 && OthersMayReplace(folder))
    return "lies in a folder others can write (mode " + Mode(folder.st_mode) + ")";
  return std::string();
}
}  // namespace

std::string DescribeUnsafeSecretFile(const std::string& path) {
  return Describe(path, S_IRWXG | S_IRWXO, "can be read or written");
}

std::string DescribeReplaceableFile(const std::string& path) { return Describe(path, S_IWGRP | S_IWOTH, "can be written"); }

std::string DescribeUnsafeSecretFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  if (info.st_mode & (S_IRWXG | S_IRWXO)) return "can be read or written by others than its owner (mode " + Mode(info.st_mode) + ")";
  return std::string();
}

bool MakeFolderWithMode(const std::string& path, unsigned mode) {
  std::error_code ec;
  const std::filesystem::path folder(path);
  if (!folder.parent_path().empty() && !std::filesystem::exists(folder.parent_path(), ec))
    std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(path.c_str(), mode_t(mode)) != 0 && errno != EEXIST) return false;
  // mkdir's mode went through the umask.
  return ::chmod(path.c_str(), mode_t(mode)) == 0;
}

bool WriteFileWithMode(const std::string& path, const std::string& data, unsigned mode) {
  const std::string passing = path + ".writing";
  ::unlink(passing.c_str());
  const int fd = ::open(passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode_t(mode)) == 0;
  for (size_t at = 0; ok && at < data.size();) {
    const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(passing.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(passing.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace nexa
