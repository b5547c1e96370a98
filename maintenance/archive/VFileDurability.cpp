#include "maintenance/archive/VFileDurability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool SyncParentFolder(const std::string& path) { return SyncPath(fs::path(path).parent_path().string()); }

bool SyncTree(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec))) {
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      if ((it->is_regular_file(ec) || it->is_directory(ec)) && !SyncPath(it->path().string())) return false;
    if (ec) return false;
  }
  return SyncPath(path);
}

bool CopyFileDurably(const std::string& from, const std::string& to, std::error_code* outError) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {  // never over another file
    if (outError) *outError = std::make_error_code(std::errc::file_exists);
    return false;
  }
  if (fs::copy_file(from, to, ec) && SyncPath(to)) return true;
  if (outError) *outError = ec ? ec : std::error_code(errno, std::generic_category());
  fs::remove(to, ec);  // cut short or not durable: not a copy to rely on
  return false;
}
