#include "platform/fundus/VFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/fundus/VFolder.h"
#include "platform/fundus/VTime.h"

namespace nexa {

namespace {

VError WriteAll(int fd, const void* data, VSize size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return VE_FILE_CANNOT_WRITE;
    p += n;
    size -= VSize(n);
  }
  return VE_OK;
}

// The path the bytes really go to: a symbolic link is kept and its target replaced.
std::string ResolveForReplace(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      ::free(real);
      return resolved;
    }
  }
  return path;
}

void SyncFolderOf(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') + 1);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes a new file next to path with the writer, flushes it and renames it over path.
VError WriteThroughTemp(const std::string& targetPath, mode_t modeIfNew,
                        const std::function<VError(int fd)>& writer) {
  static std::atomic<uLONG> counter{0};
  std::string target = ResolveForReplace(targetPath);
  size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash + 1);
  std::string name = target.substr(slash + 1).substr(0, 200);

  struct stat existing;
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return VE_FILE_CANNOT_WRITE;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : modeIfNew);
    if (fd < 0 && errno != EEXIST) return errno == ENOENT ? VE_FOLDER_NOT_FOUND : VE_FILE_CANNOT_CREATE;
  }
  if (fd < 0) return VE_FILE_CANNOT_CREATE;

  VError err = writer(fd);
  if (err == VE_OK && exists) ::fchmod(fd, existing.st_mode & 07777);
  if (err == VE_OK && ::fsync(fd) != 0) err = VE_FILE_CANNOT_WRITE;
  if (::close(fd) != 0 && err == VE_OK) err = VE_FILE_CANNOT_WRITE;
  if (err == VE_OK && ::rename(temp.c_str(), target.c_str()) != 0) err = VE_FILE_CANNOT_RENAME;
  if (err != VE_OK) {
    ::unlink(temp.c_str());
    return err;
  }
  SyncFolderOf(target);
  return VE_OK;
}

VError OpenErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return VE_FILE_NOT_FOUND;
    case EISDIR:
      return VE_FILE_CANNOT_OPEN;
    default:
      return VE_FILE_CANNOT_OPEN;
  }
}

// Renames without replacing an existing destination unless asked to.
int RenamePath(const std::string& from, const std::string& to, bool overwrite) {
  if (overwrite) return ::rename(from.c_str(), to.c_str());
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {
    // File systems without the flag: check, then rename.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
      return -1;
    }
    rc = ::rename(from.c_str(), to.c_str());
  }
  return rc;
}

VError RenameErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return VE_FILE_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
      return VE_FILE_ALREADY_EXISTS;
    default:
      return VE_FILE_CANNOT_RENAME;
  }
}

}  // namespace

VError ReplaceFileContent(const VFilePath& path, const void* data, VSize size) {
  if (!path.IsFile()) return VE_FILE_BAD_NAME;
  return WriteThroughTemp(path.GetPosixPathUTF8(), 0666, [&](int fd) { return WriteAll(fd, data, size); });
}

VFile::VFile(const VFilePath& path) : fPath(path.ToFile()) {}
VFile::VFile(const VString& fullPath) : fPath(VFilePath(fullPath).ToFile()) {}
VFile::~VFile() = default;

VFolder* VFile::RetainParentFolder() const {
  VFilePath parent = fPath.GetParent();
  return parent.IsEmpty() ? nullptr : new VFolder(parent);
}

bool VFile::Exists() const {
  struct stat st;
  return fPath.IsFile() && ::stat(fPath.GetPosixPathUTF8().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

VError VFile::Create(bool overwrite) const {
  if (!fPath.IsFile()) return VE_FILE_BAD_NAME;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  int fd = ::open(fPath.GetPosixPathUTF8().c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == EEXIST || errno == EISDIR) return VE_FILE_ALREADY_EXISTS;
    return errno == ENOENT ? VE_FOLDER_NOT_FOUND : VE_FILE_CANNOT_CREATE;
  }
  ::close(fd);
  return VE_OK;
}

VError VFile::Delete() const {
  if (!fPath.IsFile()) return VE_FILE_BAD_NAME;
  if (::unlink(fPath.GetPosixPathUTF8().c_str()) == 0) return VE_OK;
  return errno == ENOENT ? VE_FILE_NOT_FOUND : VE_FILE_CANNOT_DELETE;
}

VError VFile::Rename(const VString& newName, VFile** outFile) const {
  if (outFile) *outFile = nullptr;
  VFilePath destination = fPath;
  if (!destination.SetFileName(newName)) return VE_FILE_BAD_NAME;
  return Move(destination, outFile, false);
}

VError VFile::Move(const VFilePath& destination, VFile** outFile, bool overwrite) const {
  if (outFile) *outFile = nullptr;
  VFilePath to = destination.ToFile();
  if (!fPath.IsFile() || !to.IsFile()) return VE_FILE_BAD_NAME;
  std::string from = fPath.GetPosixPathUTF8();
  if (RenamePath(from, to.GetPosixPathUTF8(), overwrite) != 0) {
    if (errno != EXDEV) return RenameErrorFromErrno(errno);
    // Another volume: copy, then remove the source.
    if (VError err = CopyTo(to, nullptr, overwrite); err != VE_OK) return err;
    if (::unlink(from.c_str()) != 0) return VE_FILE_CANNOT_DELETE;
  }
  if (outFile) *outFile = new VFile(to);
  return VE_OK;
}

VError VFile::CopyTo(const VFilePath& destination, VFile** outFile, bool overwrite) const {
  if (outFile) *outFile = nullptr;
  VFilePath to = destination.ToFile();
  if (!fPath.IsFile() || !to.IsFile()) return VE_FILE_BAD_NAME;
  if (!overwrite && VFile(to).Exists()) return VE_FILE_ALREADY_EXISTS;
  int source = ::open(fPath.GetPosixPathUTF8().c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return OpenErrorFromErrno(errno);
  struct stat st;
  mode_t mode = ::fstat(source, &st) == 0 ? (st.st_mode & 07777) : 0666;
  VError err = WriteThroughTemp(to.GetPosixPathUTF8(), mode, [&](int fd) {
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(source, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return VE_FILE_CANNOT_READ;
      if (n == 0) return VE_OK;
      if (VError e = WriteAll(fd, buffer, VSize(n)); e != VE_OK) return e;
    }
  });
  ::close(source);
  if (err == VE_OK && outFile) *outFile = new VFile(to);
  return err;
}

VError VFile::GetSize(sLONG8* outSize) const {
  *outSize = 0;
  struct stat st;
  if (!fPath.IsFile() || ::stat(fPath.GetPosixPathUTF8().c_str(), &st) != 0) return VE_FILE_NOT_FOUND;
  if (S_ISDIR(st.st_mode)) return VE_FILE_NOT_FOUND;
  *outSize = sLONG8(st.st_size);
  return VE_OK;
}

namespace {

sLONG8 Milliseconds(const struct statx_timestamp& t) { return sLONG8(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

struct timespec ToTimespec(const VTime* time) {
  struct timespec t;
  if (!time) {
    t.tv_sec = 0;
    t.tv_nsec = UTIME_OMIT;
    return t;
  }
  sLONG8 ms = time->GetUnixMilliseconds();
  sLONG8 seconds = ms / 1000;
  sLONG8 rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  t.tv_sec = time_t(seconds);
  t.tv_nsec = long(rest * 1000000);
  return t;
}

}  // namespace

VError VFile::GetTimeAttributes(VTime* outLastModification, VTime* outCreation, VTime* outLastAccess) const {
  struct statx st;
  if (!fPath.IsFile() ||
      ::statx(AT_FDCWD, fPath.GetPosixPathUTF8().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 ||
      S_ISDIR(st.stx_mode)) {
    return VE_FILE_NOT_FOUND;
  }
  if (outLastModification) outLastModification->FromUnixMilliseconds(Milliseconds(st.stx_mtime));
  if (outCreation) {
    outCreation->FromUnixMilliseconds(Milliseconds((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime));
  }
  if (outLastAccess) outLastAccess->FromUnixMilliseconds(Milliseconds(st.stx_atime));
  return VE_OK;
}

VError VFile::SetTimeAttributes(const VTime* lastModification, const VTime*, const VTime* lastAccess) const {
  if (!fPath.IsFile()) return VE_FILE_BAD_NAME;
  struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastModification)};
  if (::utimensat(AT_FDCWD, fPath.GetPosixPathUTF8().c_str(), times, 0) == 0) return VE_OK;
  return errno == ENOENT ? VE_FILE_NOT_FOUND : VE_FILE_CANNOT_WRITE;
}

VError VFile::Open(FileAccess access, VFileDesc** outDesc, int options) const {
  *outDesc = nullptr;
  if (!fPath.IsFile()) return VE_FILE_BAD_NAME;
  int flags = O_CLOEXEC;
  if (access == FA_READ_WRITE) {
    flags |= O_RDWR;
    if (options & FO_CREATE_IF_NOT_FOUND) flags |= O_CREAT;
    if (options & FO_OVERWRITE) flags |= O_TRUNC;
  } else {
    flags |= O_RDONLY;
  }
  int fd = ::open(fPath.GetPosixPathUTF8().c_str(), flags, 0666);
  if (fd < 0) return OpenErrorFromErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return VE_FILE_CANNOT_OPEN;
  }
  // A shared advisory lock for as long as it is open: IsInUse sees it, from any process.
  ::flock(fd, LOCK_SH | LOCK_NB);
  // The descriptor keeps its own file object: it may outlive this one.
  *outDesc = new VFileDesc(new VFile(fPath), fd, access);
  return VE_OK;
}

bool VFile::IsInUse() const {
  int fd = ::open(fPath.GetPosixPathUTF8().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

VError VFile::GetContent(std::vector<uBYTE>& outData) const {
  outData.clear();
  VFileDesc* desc = nullptr;
  if (VError err = Open(FA_READ, &desc); err != VE_OK) return err;
  std::unique_ptr<VFileDesc> owner(desc);
  sLONG8 size = desc->GetSize();
  if (size > 0) outData.reserve(VSize(size));
  uBYTE buffer[65536];
  for (;;) {
    VSize read = 0;
    VError err = desc->GetData(buffer, sizeof buffer, &read);
    outData.insert(outData.end(), buffer, buffer + read);
    if (err == VE_STREAM_EOF) return VE_OK;
    if (err != VE_OK) {
      outData.clear();
      return err;
    }
  }
}

VError VFile::SetContent(const void* data, VSize size) const { return ReplaceFileContent(fPath, data, size); }

VError VFile::GetContentAsString(VString& outText) const {
  outText.Clear();
  std::vector<uBYTE> data;
  if (VError err = GetContent(data); err != VE_OK) return err;
  std::string_view utf8(reinterpret_cast<const char*>(data.data()), data.size());
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  outText.FromUTF8(utf8);
  return VE_OK;
}

VError VFile::SetContentAsString(const VString& text) const {
  std::string utf8 = text.ToUTF8();
  return SetContent(utf8.data(), utf8.size());
}

mode_t GetProcessUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  return 022;
}

}  // namespace nexa
